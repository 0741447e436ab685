#pragma once
// The correction dialog "Corrigir cliente": the registration window's eight fields, with their
// labels, hints and rules (the phone mask and its refusal, each field's room in the data file,
// no character the file cannot hold), filled from a client as the file holds it. "Guardar"
// accepts it, "Cancelar" and Escape leave everything as it was.

#include <QDialog>
#include <array>
#include <string>

#include "ClientRecord.h"
#include "MainWindowView.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TPhoneEdit;

class TForm4 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm4(QWidget* parent = nullptr);

    // Shows record's texts; every field counts as unchanged.
    void Fill(const TClientRecord& record);

    // The record Fill was given with the texts of the fields the user changed since. A field
    // left as it was keeps its bytes, also a text no field can show as it is (a phone that does
    // not fit the mask, the bytes after a text).
    TClientRecord Corrected() const;

    // "Guardar": refuses a changed phone whose number is incomplete, as leaving the field does.
    void accept() override;

  private:
    QLineEdit* Field(TMainField field) const;

    std::array<QLabel*, ClientFieldCount> labels_{};
    std::array<QLineEdit*, ClientFieldCount> fields_{};
    TPhoneEdit* Edit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Guardar"
    QPushButton* BitBtn2 = nullptr;  // "Cancelar"
    TClientRecord record_;
    std::array<std::string, ClientFieldCount> shown_;  // each field's text as Fill showed it
};
