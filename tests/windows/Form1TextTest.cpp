// The detail fields take every character the data file can hold and drop any other, however
// it comes in.

#include <QClipboard>

#include "Form1Fixture.h"

namespace {

// The plain text fields of the form; the phone field has its own mask and EditCod is disabled.
const char* const DetailFields[] = {"Edit1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};

class Form1TextTest : public Form1Fixture {
  protected:
    void SetUp() override {
        Form1Fixture::SetUp();
        ShowForm();
    }
};

TEST_F(Form1TextTest, TypedCharactersTheFileCannotHoldAreDropped) {
    struct TCase {
        const char* name;
        QString typed;
        QString kept;
    };
    // The emoji arrives as two key presses, one for each half of its surrogate pair, and both are
    // dropped. A lookalike such as the lira sign is dropped as well, not turned into a near match.
    const TCase cases[] = {
        {"Portuguese letters", "Conceição Ñ", "Conceição Ñ"},
        {"signs of the code page", "€ º ª « » ‰ ™", "€ º ª « » ‰ ™"},
        {"Latin letter outside the code page", "ā", ""},
        {"lira sign like the euro sign", "₤", ""},
        {"CJK", "中文", ""},
        {"emoji, two UTF-16 units", "😀", ""},
        {"mixed", "aāb₤c中d", "abcd"},
    };
    for (const char* field : DetailFields) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(field) + ": " + c.name);
            QLineEdit* edit = Edit(field);
            edit->clear();
            TabInto(edit);
            TypeText(edit, c.typed);
            EXPECT_EQ(edit->text(), c.kept);
            // Dropped characters must not advance the cursor: the mixed case ends at 4, behind
            // abcd.
            EXPECT_EQ(edit->cursorPosition(), c.kept.size());
        }
    }
}

TEST_F(Form1TextTest, PastedTextLosesOnlyTheCharactersTheFileCannotHold) {
    for (const char* field : DetailFields) {
        SCOPED_TRACE(field);
        QLineEdit* edit = Edit(field);
        edit->setText(QStringLiteral("[]"));
        TabInto(edit);
        // Pasting between the brackets shows that the text on both sides survives.
        edit->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("São ā€ 中 Paulo😀ç"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("[São €  Pauloç]"));
        // Thirteen of the pasted characters remain, counting both blanks that stood around the
        // dropped CJK character; with the opening bracket before them the cursor is at 14.
        EXPECT_EQ(edit->cursorPosition(), 14);
    }
    // In Windows-1252 the euro sign is the single byte 80 and the accented letters are E3 and E7.
    EXPECT_EQ(form->FieldText(TMainField::Edit1), "[S\xE3o \x80  Paulo\xE7]");
}

TEST_F(Form1TextTest, TextComposedByAnInputMethodIsFilteredToo) {
    QLineEdit* edit = Edit("Edit1");
    TabInto(edit);
    QInputMethodEvent composed;
    // An input method delivers its text in an event of its own, so a filter on key presses or
    // pasting alone would miss it.
    composed.setCommitString(QStringLiteral("日本é"));
    QCoreApplication::sendEvent(edit, &composed);
    EXPECT_EQ(edit->text(), QStringLiteral("é"));
}

}  // namespace
