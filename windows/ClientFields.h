#pragma once
// The client form's eight fields as the registration window and the correction dialog both
// make them: each field's control name, label and hint, the kind of control it is (the masked
// phone field, a text field that takes only what the data file can hold, the number field the
// user does not edit), and the one way their texts are read and set.

#include <QString>
#include <array>
#include <string>

#include "MainWindowView.h"

class QLineEdit;
class QWidget;

struct TClientFieldControl {
    TMainField field;
    const char* edit;   // the field's object name
    const char* label;  // its label's object name
    const char* caption;
    const char* hint;
};

// In record order.
inline constexpr std::array<TClientFieldControl, 8> ClientFieldControls = {{
    {TMainField::EditCod, "EditCod", "Label8",
     "Cliente N\xBA :", "Numero de cria\xE7\xE3o de Clientes"},
    {TMainField::Edit1, "Edit1", "Label1", "Nome :", "Nome do Cliente"},
    {TMainField::Edit2, "Edit2", "Label2", "Telefone", "Telefone Residencial ou Movel"},
    {TMainField::Edit3, "Edit3", "Label3", "Morada", "Bairro do Cliente"},
    {TMainField::Edit4, "Edit4", "Label4", "NIB", "Numero da Residencia do Cliente"},
    {TMainField::Edit5, "Edit5", "Label5", "NIF", "Numero do Apartamento do Cliente"},
    {TMainField::Edit6, "Edit6", "Label6", "Freguesia", "Rua do Cliente"},
    {TMainField::Edit7, "Edit7", "Label7", "e-Mail", "Referencia de local do Cliente"},
}};

constexpr const TClientFieldControl& ClientFieldControl(TMainField field) {
    return ClientFieldControls[static_cast<std::size_t>(field)];
}

// The field's control, in the window's font with its hint: the phone field (TPhoneEdit) for
// Edit2, a field that takes no character the data file cannot hold for Edit1 ... Edit7, a plain
// one for the number.
QLineEdit* MakeClientField(QWidget* parent, TMainField field);

// A field's text as Windows-1252 bytes (the phone field's stored 14-character form).
std::string ClientFieldText(const QLineEdit& edit, TMainField field);
// Shows text (Windows-1252) in the field: the phone field formats it into its mask; any other
// field shows the start of it.
void SetClientFieldText(QLineEdit& edit, TMainField field, const std::string& text);
