#include "Unit4.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AnsiText.h"
#include "ClientFields.h"
#include "Messages.h"
#include "PhoneEdit.h"
#include "WindowStyle.h"

namespace {

// Wide enough for a name or an address to show most of its text.
constexpr int FieldWidth = 320;

}  // namespace

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(FromAnsi(CorrectClientTitle));
    setWindowModality(Qt::ApplicationModal);
    setFont(WindowFont());

    auto* form = new QFormLayout;
    for (const TClientFieldControl& control : ClientFieldControls) {
        const auto i = static_cast<std::size_t>(control.field);
        QLineEdit* edit = MakeClientField(this, control.field);
        edit->setMinimumWidth(FieldWidth);
        if (control.field == TMainField::EditCod) {
            // The number is the program's, as in the registration window.
            edit->setEnabled(false);
            MakeDisabledTextReadable(edit);
        } else if (control.field != TMainField::Edit2) {
            // A text as long as the field's room in the data file, and no longer: nothing the
            // user types is cut off unseen.
            edit->setMaxLength(static_cast<int>(ClientFieldCapacity[i]));
        }
        auto* label = new QLabel(FromAnsi(control.caption), this);
        label->setObjectName(QLatin1String(control.label));
        TieLabel(label, edit);
        form->addRow(label, edit);
        labels_[i] = label;
        fields_[i] = edit;
    }
    Edit2 = static_cast<TPhoneEdit*>(Field(TMainField::Edit2));

    auto* buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(FromAnsi(SaveButton), QDialogButtonBox::AcceptRole);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = buttons->addButton(FromAnsi(CancelButton), QDialogButtonBox::RejectRole);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TForm4::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TForm4::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // In the order the fields stand, the number left out (it takes no focus).
    QWidget* previous = Field(TMainField::Edit1);
    for (std::size_t i = FieldIndex(TClientField::Nome) + 1; i < ClientFieldCount; ++i) {
        setTabOrder(previous, fields_[i]);
        previous = fields_[i];
    }
    setTabOrder(previous, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

QLineEdit* TForm4::Field(TMainField field) const {
    return fields_[static_cast<std::size_t>(field)];
}

void TForm4::Fill(const TClientRecord& record) {
    record_ = record;
    for (const TClientFieldControl& control : ClientFieldControls) {
        QLineEdit* edit = Field(control.field);
        SetClientFieldText(*edit, control.field,
                           record.Text(static_cast<TClientField>(control.field)));
        shown_[static_cast<std::size_t>(control.field)] = ClientFieldText(*edit, control.field);
    }
    Field(TMainField::Edit1)->setFocus(Qt::OtherFocusReason);
}

TClientRecord TForm4::Corrected() const {
    TClientRecord corrected = record_;
    for (const TClientFieldControl& control : ClientFieldControls) {
        // Changed is what differs from what the field showed: the phone field counts itself
        // unchanged again once it has been left.
        const std::string text = ClientFieldText(*Field(control.field), control.field);
        if (text != shown_[static_cast<std::size_t>(control.field)]) {
            corrected.SetText(static_cast<TClientField>(control.field), text);
        }
    }
    return corrected;
}

void TForm4::accept() {
    Edit2->RefuseIncomplete();
    QDialog::accept();
}
