// Correcting and erasing a client in the real list window, driven as a user would: the row's
// menu from the right button, the Menu key and Shift+F10, F2 and Delete, the correction dialog
// typed into, the question answered with the keyboard or a click, and what the grid and the
// name box show afterwards.

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "Form3Fixture.h"
#include "PhoneEdit.h"
#include "Unit4.h"

namespace {

class Form3ChangeTest : public ListWindowTest {
  protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        for (const TClientTexts& client : clients_) {
            Append(client);
        }
        // The dialogs run for real, each step of the user's one event of their own as when a
        // user acts (so a refusal's error box comes at once); an error box is only noted.
        runner_.answer = [this](QDialog& dialog) -> int {
            if (auto* correction = qobject_cast<TForm4*>(&dialog)) {
                return ExecWithSteps(dialog, correct ? correct(*correction) : TSteps{[&dialog] {
                                         QTest::keyClick(&dialog, Qt::Key_Escape);
                                     }});
            }
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (box != nullptr && box->icon() == QMessageBox::Question) {
                if (answers.empty()) {
                    ADD_FAILURE() << "a question nobody expected";
                    return QDialog::Rejected;
                }
                const std::function<void(QMessageBox&)> answer = answers.front();
                answers.erase(answers.begin());
                return ExecWithSteps(dialog, {[box, answer] { answer(*box); }});
            }
            return QDialog::Accepted;
        };
    }

    using TSteps = std::vector<std::function<void()>>;
    // Runs dialog modally and takes steps in it, each from a zero timer of its own once the
    // dialog is active; a dialog the steps leave open is cancelled as a failure.
    static int ExecWithSteps(QDialog& dialog, TSteps steps) {
        std::size_t next = 0;
        std::function<void()> step;
        step = [&] {
            if (!dialog.isVisible()) {
                return;
            }
            if (next == 0 && !dialog.isActiveWindow()) {
                QTimer::singleShot(1, &dialog, step);
                return;
            }
            if (next == steps.size()) {
                ADD_FAILURE() << "the steps left " << dialog.windowTitle().toStdString() << " open";
                dialog.reject();
                return;
            }
            steps[next++]();
            QTimer::singleShot(0, &dialog, step);
        };
        QTimer::singleShot(0, &dialog, step);
        return dialog.exec();
    }

    QMenu* Menu() { return Control<QMenu>("PopupMenu1"); }
    QAction* Item(const char* name) {
        QAction* action = Window().findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // A right click as the window system delivers it: the press, the release, and the menu
    // event that follows (QTest sends the mouse events straight to the widget, so the window
    // makes no menu event of them).
    void RightClickShownRow(int visualRow) {
        QTableView* grid = Grid();
        const int logical = grid->verticalHeader()->logicalIndex(visualRow);
        const QPoint at = grid->visualRect(GridModel()->index(logical, 2)).center();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &menu);
    }
    // Chooses item from the open row menu with the mouse.
    void Choose(const char* item) {
        ASSERT_TRUE(Menu()->isVisible()) << "no menu is open";
        QAction* action = Item(item);
        ASSERT_TRUE(action->isEnabled()) << item << " is greyed";
        QTest::mouseClick(Menu(), Qt::LeftButton, {}, Menu()->actionGeometry(action).center());
    }
    void CloseMenu() {
        if (Menu()->isVisible()) {
            QTest::keyClick(Menu(), Qt::Key_Escape);
        }
    }
    // Gives the grid the keyboard focus with row (0 = first data row) current, once the window
    // is active again after a dialog (as it is when the user goes on).
    void FocusRow(int row) {
        Window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window()));
        Grid()->setFocus(Qt::OtherFocusReason);
        Grid()->setCurrentIndex(GridModel()->index(row, 0));
    }
    // Types text into the field of the correction dialog, replacing what it holds.
    static void Retype(TForm4& dialog, const char* field, const QString& text) {
        auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(field));
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // One key per character, also for those no key of a US keyboard types.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void Press(QDialog& dialog, const char* button) {
        auto* control = dialog.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(control, nullptr) << button;
        QTest::mouseClick(control, Qt::LeftButton);
    }
    static void PressButtonNamed(QMessageBox& box, const QString& text) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text().remove(u'&') == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    TClientRecord OnDisk(TRecordPosition position) {
        TClientFile other;
        other.Open(path_, TOpenMode::ReadOnly);
        return other.Read(position);
    }
    std::vector<QString> Questions() const {
        std::vector<QString> texts;
        for (const TShownDialog& shown : runner_.shown) {
            if (shown.messageBox && shown.icon == QMessageBox::Question) {
                texts.push_back(shown.text);
            }
        }
        return texts;
    }

    std::vector<TClientTexts> clients_ = {Client("1", "Ana"), Client("2", "Bruno"),
                                          Client("3", "Carla")};
    std::function<TSteps(TForm4&)> correct;
    std::vector<std::function<void(QMessageBox&)>> answers;
};

TEST_F(Form3ChangeTest, TheRightButtonOpensTheRowsMenuAndTheCorrectionIsShownAndFoundAtOnce) {
    Show();
    RightClickShownRow(1);
    ASSERT_TRUE(Menu()->isVisible());
    EXPECT_EQ(Window().CurrentRow(), 2) << "the click did not pick its row";
    EXPECT_EQ(Item("Corrigircliente1")->text(), QStringLiteral("Corrigir cliente\u2026"));
    EXPECT_EQ(Item("Apagarcliente1")->text(), QStringLiteral("Apagar cliente\u2026"));
    EXPECT_EQ(Item("Corrigircliente1")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(Item("Apagarcliente1")->shortcut(), QKeySequence(QKeySequence::Delete));

    QString shownName;
    correct = [&](TForm4& dialog) -> TSteps {
        return {[&, d = &dialog] {
                    EXPECT_EQ(d->windowTitle(), QStringLiteral("Corrigir cliente"));
                    shownName = d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text();
                    Retype(*d, "Edit1", QStringLiteral("Bruna Lopes"));
                },
                [d = &dialog] { Retype(*d, "Edit6", QStringLiteral("Mir\u00e9")); },
                [d = &dialog] { Press(*d, "BitBtn1"); }};
    };
    Choose("Corrigircliente1");
    EXPECT_EQ(shownName, QStringLiteral("Bruno"));

    TClientTexts corrected = clients_[1];
    corrected[1] = "Bruna Lopes";
    corrected[6] = "Mir\xE9";
    EXPECT_EQ(OnDisk(1), MakeRecord(corrected));
    EXPECT_EQ(OnDisk(0), MakeRecord(clients_[0]));
    // The grid shows it at once, and the name box finds the new name and not the old.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Bruna Lopes"));
    EXPECT_EQ(Cell(1, 6), QStringLiteral("Mir\u00e9"));
    EXPECT_EQ(NameItems()[1], QStringLiteral("Bruna Lopes"));
    Type(QStringLiteral("brun"));
    EXPECT_EQ(Names()->SelectedIndex(), 1);
    EXPECT_EQ(Names()->lineEdit()->text(), QStringLiteral("bruna Lopes"));
    Type(QStringLiteral("\b\b\b\b\bBruno"));
    EXPECT_EQ(Names()->SelectedIndex(), -1);
}

TEST_F(Form3ChangeTest, TheKeysOpenTheMenuOnTheCurrentRowAndF2AndDeleteActOnIt) {
    Show();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        FocusRow(2);
        QTest::keyClick(Grid(), key, modifiers);
        ASSERT_TRUE(Menu()->isVisible());
        // From the keyboard too: Down to the first item, Enter.
        int shown = 0;
        correct = [&](TForm4& dialog) -> TSteps {
            return {[&, d = &dialog] {
                ++shown;
                EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(),
                          QStringLiteral("Carla"));
                QTest::keyClick(d, Qt::Key_Escape);
            }};
        };
        QTest::keyClick(Menu(), Qt::Key_Down);
        QTest::keyClick(Menu(), Qt::Key_Return);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(Menu()->isVisible());
    }

    FocusRow(0);
    int corrections = 0;
    correct = [&](TForm4& dialog) -> TSteps {
        return {[&, d = &dialog] {
            ++corrections;
            QTest::keyClick(d, Qt::Key_Escape);
        }};
    };
    QTest::keyClick(Grid(), Qt::Key_F2);
    EXPECT_EQ(corrections, 1);
    answers = {[](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }};
    FocusRow(0);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(Questions().size(), 1u);
    // In the name box, Delete and F2 are the edit box's.
    FocusRow(0);
    Names()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Names(), Qt::Key_Delete);
    QTest::keyClick(Names(), Qt::Key_F2);
    EXPECT_EQ(corrections, 1);
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_EQ(OnDisk(0), MakeRecord(clients_[0]));
}

TEST_F(Form3ChangeTest, TheErasureIsAskedWithCancelarAsTheDefaultAndEscape) {
    Show();
    FocusRow(1);
    answers = {[](QMessageBox& box) {
                   EXPECT_EQ(box.windowTitle(), QStringLiteral("Apagar cliente"));
                   EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Cancelar"));
                   EXPECT_EQ(box.escapeButton()->text(), QStringLiteral("Cancelar"));
                   QTest::keyClick(&box, Qt::Key_Return);
               },
               [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }};
    QTest::keyClick(Grid(), Qt::Key_Delete);
    FocusRow(1);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    ASSERT_EQ(Questions().size(), 2u);
    EXPECT_EQ(Questions()[0],
              QStringLiteral("Apagar o cliente N\u00ba 2, Bruno, NIF 50002?\n\nTodos os dados "
                             "deste cliente s\u00e3o apagados do ficheiro e n\u00e3o podem ser "
                             "recuperados."));
    EXPECT_EQ(OnDisk(1), MakeRecord(clients_[1])) << "Enter or Escape erased";

    answers = {[](QMessageBox& box) { PressButtonNamed(box, QStringLiteral("Apagar")); }};
    RightClickShownRow(1);
    Choose("Apagarcliente1");
    EXPECT_TRUE(IsErased(OnDisk(1)));
    EXPECT_EQ(OnDisk(2), MakeRecord(clients_[2]));
}

TEST_F(Form3ChangeTest, AnErasedClientIsAMutedEmptyRowThatNothingPicks) {
    ASSERT_TRUE(file_.Erase(1, MakeRecord(clients_[1])).written);
    Show();
    // An empty row in the muted colour, telling what it is; its number stays.
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(Cell(1, c).isEmpty()) << c;
    }
    const QModelIndex erased = GridModel()->index(1, 1);
    EXPECT_EQ(erased.data(Qt::ToolTipRole).toString(), QStringLiteral("Cliente apagado"));
    EXPECT_EQ(erased.data(Qt::BackgroundRole).value<QBrush>().color(),
              QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(RowLabel(1), QStringLiteral("2"));
    EXPECT_EQ(GridModel()->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(),
              QStringLiteral("Cliente apagado"));
    EXPECT_FALSE(GridModel()->index(0, 1).data(Qt::ToolTipRole).isValid());

    // The name box: the item is there, empty, and cannot be chosen or reached.
    ASSERT_EQ(NameItems(), (std::vector<QString>{"Ana", "", "Carla"}));
    EXPECT_FALSE(Names()->model()->flags(Names()->model()->index(1, 0)) & Qt::ItemIsEnabled);
    Names()->setFocus(Qt::OtherFocusReason);
    Type(QStringLiteral("A"));
    ASSERT_EQ(Names()->SelectedIndex(), 0);
    QTest::keyClick(Names(), Qt::Key_Down);
    EXPECT_EQ(Names()->SelectedIndex(), 2) << "the arrow stopped on the erased client";

    // Ver Cliente, a double-click and Enter on it say so and copy nothing.
    DoubleClickShownRow(1);
    FocusRow(1);
    QTest::keyClick(Grid(), Qt::Key_Return);
    EXPECT_EQ(runner_.Messages(),
              (std::vector<QString>{"Este cliente foi apagado.", "Este cliente foi apagado."}));
    EXPECT_EQ(main_.fieldWrites, 0);

    // Its menu offers nothing; F2 on it says why.
    RightClickShownRow(1);
    ASSERT_TRUE(Menu()->isVisible());
    EXPECT_FALSE(Item("Corrigircliente1")->isEnabled());
    EXPECT_FALSE(Item("Apagarcliente1")->isEnabled());
    CloseMenu();
    FocusRow(1);
    QTest::keyClick(Grid(), Qt::Key_F2);
    EXPECT_EQ(runner_.Messages().back(), QStringLiteral("Este cliente foi apagado."));
    EXPECT_TRUE(Item("Corrigircliente1")->isEnabled()) << "the keys stay";
}

TEST_F(Form3ChangeTest, ErasingThePickedNameLeavesNothingPicked) {
    Show();
    Type(QStringLiteral("Car"));
    ASSERT_EQ(Names()->SelectedIndex(), 2);
    answers = {[](QMessageBox& box) { PressButtonNamed(box, QStringLiteral("Apagar")); }};
    FocusRow(2);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    ASSERT_TRUE(IsErased(OnDisk(2)));
    EXPECT_EQ(Names()->SelectedIndex(), -1);
    EXPECT_TRUE(Cell(2, 1).isEmpty());
    Click("BitBtn1");
    EXPECT_EQ(runner_.Messages().back(), QStringLiteral("I/O error 131."));
    EXPECT_EQ(main_.fieldWrites, 0);
}

TEST_F(Form3ChangeTest, AChangeByAnotherDeskMeanwhileIsShownAndNotOverwritten) {
    Show();
    TClientTexts theirs = clients_[0];
    theirs[1] = "Ana Teixeira";
    correct = [&](TForm4& dialog) -> TSteps {
        return {
            [&, d = &dialog] {
                // Another desk saves its correction while this one is being typed.
                TClientFile other;
                other.Open(path_);
                EXPECT_TRUE(other.Replace(0, MakeRecord(clients_[0]), MakeRecord(theirs)).written);
                Retype(*d, "Edit1", QStringLiteral("Ana Sousa"));
            },
            [d = &dialog] { Press(*d, "BitBtn1"); }};
    };
    QString told;
    answers = {[&](QMessageBox& box) {
        told = box.text();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Corrigir cliente"));
        EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Deixar"));
        PressButtonNamed(box, QStringLiteral("Deixar"));
    }};
    FocusRow(0);
    QTest::keyClick(Grid(), Qt::Key_F2);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Este cliente foi alterado entretanto")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\nNome : Ana Teixeira\n"))) << told.toStdString();
    EXPECT_EQ(OnDisk(0), MakeRecord(theirs));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Ana Teixeira"));
}

TEST_F(Form3ChangeTest, TheDialogKeepsTheRegistrationWindowsRules) {
    // A client another program wrote: a phone that does not fit the mask, and bytes after a
    // text; a correction of the e-mail leaves both as they were.
    TClientRecord foreign = MakeRecord(Client("4", "Duarte"));
    foreign.SetText(TClientField::Telefone, "91 234 56 78");
    foreign.bytes[ClientFieldOffset[FieldIndex(TClientField::Morada)] + 60] = 'x';
    file_.Append(foreign);
    Show();
    FocusRow(3);
    std::vector<QString> labels;
    std::size_t before = 0;
    correct = [&](TForm4& dialog) -> TSteps {
        TForm4* d = &dialog;
        auto* phone = d->findChild<TPhoneEdit*>(QStringLiteral("Edit2"));
        return {[&, d] {
                    for (const char* name : {"Label8", "Label1", "Label2", "Label3", "Label4",
                                             "Label5", "Label6", "Label7"}) {
                        labels.push_back(d->findChild<QLabel*>(QLatin1String(name))->text());
                    }
                    auto* number = d->findChild<QLineEdit*>(QStringLiteral("EditCod"));
                    EXPECT_FALSE(number->isEnabled());
                    EXPECT_EQ(number->text(), QStringLiteral("4"));
                    auto* name = d->findChild<QLineEdit*>(QStringLiteral("Edit1"));
                    EXPECT_EQ(name->toolTip(), QStringLiteral("Nome do Cliente"));
                    EXPECT_EQ(name->maxLength(), 200);
                    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Edit5"))->maxLength(), 70);
                },
                // A character the file cannot hold is not taken.
                [d] {
                    Retype(*d, "Edit7", QStringLiteral("duarte\u03a9@exemplo.pt"));
                    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Edit7"))->text(),
                              QStringLiteral("duarte@exemplo.pt"));
                },
                // An incomplete phone is refused when Enter would save it, and Escape gives
                // the field back as it was.
                [phone] {
                    phone->setFocus(Qt::TabFocusReason);
                    phone->selectAll();
                },
                [phone] { QTest::keyClick(phone, Qt::Key_Delete); },
                [phone] { QTest::keyClicks(phone, QStringLiteral("12")); },
                [&, phone] {
                    before = runner_.ErrorBoxes().size();
                    QTest::keyClick(phone, Qt::Key_Return);
                },
                [&, d, phone] {
                    EXPECT_EQ(runner_.ErrorBoxes().size(), before + 1);
                    EXPECT_TRUE(d->isVisible()) << "saved with an incomplete phone";
                    EXPECT_EQ(QApplication::focusWidget(), phone);
                },
                [phone] { QTest::keyClick(phone, Qt::Key_Escape); }, [d] { Press(*d, "BitBtn1"); }};
    };
    QTest::keyClick(Grid(), Qt::Key_F2);
    EXPECT_EQ(labels, (std::vector<QString>{"Cliente N\u00ba :", "Nome :", "Telefone", "Morada",
                                            "NIB", "NIF", "Freguesia", "e-Mail"}));
    EXPECT_EQ(runner_.ErrorBoxes().back().text,
              QStringLiteral("Invalid input value.  Use escape key to abandon changes."));
    TClientRecord expected = foreign;
    expected.SetText(TClientField::EMail, "duarte@exemplo.pt");
    EXPECT_EQ(OnDisk(3), expected);
}

TEST_F(Form3ChangeTest, CancelarAndEscapeLeaveTheClientAsItWas) {
    Show();
    for (const bool escape : {false, true}) {
        FocusRow(0);
        correct = [escape](TForm4& dialog) -> TSteps {
            return {[d = &dialog] { Retype(*d, "Edit1", QStringLiteral("Outra")); },
                    [escape, d = &dialog] {
                        if (escape) {
                            QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("Edit1")),
                                            Qt::Key_Escape);
                        } else {
                            Press(*d, "BitBtn2");
                        }
                        EXPECT_FALSE(d->isVisible());
                    }};
        };
        QTest::keyClick(Grid(), Qt::Key_F2);
    }
    EXPECT_EQ(runner_.Messages(), (std::vector<QString>{"Corrigir cliente", "Corrigir cliente"}));
    EXPECT_EQ(OnDisk(0), MakeRecord(clients_[0]));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Ana"));
}

}  // namespace
