#include "ClientFields.h"

#include <QLineEdit>

#include "AnsiText.h"
#include "AnsiValidator.h"
#include "PhoneEdit.h"
#include "WindowStyle.h"

QLineEdit* MakeClientField(QWidget* parent, TMainField field) {
    QLineEdit* edit = nullptr;
    if (field == TMainField::Edit2) {
        edit = new TPhoneEdit(parent);
    } else {
        edit = new QLineEdit(parent);
        if (field != TMainField::EditCod) {
            edit->setValidator(new TAnsiValidator(edit));
        }
    }
    const TClientFieldControl& control = ClientFieldControl(field);
    edit->setObjectName(QLatin1String(control.edit));
    edit->setFont(WindowFont());
    edit->setToolTip(FromAnsi(control.hint));
    return edit;
}

std::string ClientFieldText(const QLineEdit& edit, TMainField field) {
    const auto* phone =
        field == TMainField::Edit2 ? qobject_cast<const TPhoneEdit*>(&edit) : nullptr;
    const QString text = phone != nullptr ? phone->Text() : edit.text();
    // The fields take no character the code page lacks, so nothing is dropped here.
    return ToAnsi(AnsiOnly(text)).value_or(std::string());
}

void SetClientFieldText(QLineEdit& edit, TMainField field, const std::string& text) {
    if (auto* phone = field == TMainField::Edit2 ? qobject_cast<TPhoneEdit*>(&edit) : nullptr) {
        phone->SetText(FromAnsi(text));
        return;
    }
    // Qt leaves the cursor at the end of a text it is given, which scrolls a narrow field to
    // its end; the field shows the start of what a command puts into it.
    edit.setText(FromAnsi(text));
    edit.setCursorPosition(0);
}
