// The phone field: its stored text, typing into it, and the refusal of an incomplete number.

#include <QSignalSpy>

#include "Form1Fixture.h"

namespace {

// The comparison is exact, so both blanks after the full stop count.
const QString RefusalText =
    QStringLiteral("Invalid input value.  Use escape key to abandon changes.");

// Key presses and focus checks need an active window, so a test on this fixture starts with the
// form already shown. Error boxes go to the recording runner, where they can be counted and read.
class Form1PhoneTest : public Form1Fixture {
  protected:
    void SetUp() override {
        Form1Fixture::SetUp();
        ShowForm();
    }

    // Moves into the phone field with Tab from the field before it.
    void EnterPhone() {
        // Tab order runs Edit6, Edit2, Edit7, so one real Tab key press brings the focus into the
        // phone field as a user would.
        TabInto(Edit("Edit6"));
        QTest::keyClick(Edit("Edit6"), Qt::Key_Tab);
        ASSERT_EQ(FocusName(), QStringLiteral("Edit2"));
    }

    // The key is sent to the phone field itself, so call this while it has the focus. The caller
    // checks whether the focus went on to Edit7 or stayed after a refusal.
    void LeavePhone() { QTest::keyClick(Phone(), Qt::Key_Tab); }

    // Counts the boxes since the test began, so a second refusal makes it 2.
    std::size_t ErrorCount() const { return runner.ErrorBoxes().size(); }
};

TEST(PhoneEditTextTest, StoredTextsFormatIntoTheMaskAndReadBack) {
    // The mask has two faces: shown marks an open place with an underscore, read gives a blank
    // there.
    struct TCase {
        const char* name;
        QString set;
        QString shown;
        QString read;
    };
    // With nine digits or more, the last nine are the number and up to three before them the area:
    // 00351912345678 has 14 digits, the first two drop out, 351 becomes the area and 912345678 the
    // number. Fewer than nine, as in "tel. 1234", fill the number from its left and leave the area
    // blank. Text already in the pattern keeps its area apart, so (021)1 345 678 stays in area 021
    // with seven digits.
    const TCase cases[] = {
        {"empty text", "", "(___)_________", "(   )         "},
        {"empty pattern", "(   )         ", "(___)_________", "(   )         "},
        {"full number", "(123)456789012", "(123)456789012", "(123)456789012"},
        {"two-digit area", "( 21)123456789", "(_21)123456789", "( 21)123456789"},
        {"one-digit area", "(  1)123456789", "(__1)123456789", "(  1)123456789"},
        {"no area", "(   )123456789", "(___)123456789", "(   )123456789"},
        {"area digits right-aligned", "(21 )123456789", "(_21)123456789", "( 21)123456789"},
        {"number incomplete at its end", "(   )12345    ", "(___)12345____", "(   )12345    "},
        {"blank inside the number closes up", "(021)1 345 678", "(021)1345678__", "(021)1345678  "},
        {"nine digits without brackets", "912345678", "(___)912345678", "(   )912345678"},
        {"international prefix", "+351 912 345 678", "(351)912345678", "(351)912345678"},
        {"more than twelve digits keeps the last", "00351912345678", "(351)912345678",
         "(351)912345678"},
        {"fewer than nine digits", "tel. 1234", "(___)1234_____", "(   )1234     "},
        {"no digits", "sem telefone", "(___)_________", "(   )         "},
        {"other digits than ASCII", "(١٢٣)٤٥٦٧٨٩٠١٢", "(___)_________", "(   )         "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPhoneEdit edit;
        edit.SetText(c.set);
        EXPECT_EQ(edit.displayText(), c.shown);
        EXPECT_EQ(edit.Text(), c.read);
        // Two brackets, three area places and nine number places make 14, whatever was set.
        EXPECT_EQ(edit.Text().size(), 14);
        // Text set by the program does not count as a change by the user.
        EXPECT_FALSE(edit.isModified());
        // What is read is stored, and shows the same again.
        TPhoneEdit again;
        again.SetText(edit.Text());
        EXPECT_EQ(again.Text(), c.read);
    }
}

TEST_F(Form1PhoneTest, TwelveDigitsFillAreaAndNumber) {
    EnterPhone();
    // No brackets are typed: after the third digit the input goes on behind the closing bracket.
    QTest::keyClicks(Phone(), "123456789012");
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(123)456789012"));
    LeavePhone();
    EXPECT_EQ(FocusName(), QStringLiteral("Edit7"));
    EXPECT_EQ(form->FieldText(TMainField::Edit2), "(123)456789012");
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(Form1PhoneTest, TwoDigitAreaReadsWithALeadingBlank) {
    EnterPhone();
    // Typing the bracket after two digits jumps to the number. Reading the text then moves 21 to
    // the right of the area, and once the field is left the display shows it that way too.
    QTest::keyClicks(Phone(), "21)123456789");
    EXPECT_EQ(Phone()->Text(), QStringLiteral("( 21)123456789"));
    LeavePhone();
    EXPECT_EQ(ErrorCount(), 0u);
    EXPECT_EQ(form->FieldText(TMainField::Edit2), "( 21)123456789");
    EXPECT_EQ(Phone()->displayText(), QStringLiteral("(_21)123456789"));
}

TEST_F(Form1PhoneTest, LeavingAnIncompleteNumberIsRefusedWithTheFocusBackOnTheFirstBlank) {
    EnterPhone();
    // The bracket skips the area, which may stay blank; what makes this text incomplete is the
    // number, with five of nine digits.
    QTest::keyClicks(Phone(), ")12345");
    LeavePhone();

    const auto boxes = runner.ErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, RefusalText);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Malvorin 1.25"));
    EXPECT_EQ(boxes[0].buttons, QStringList{"OK"});
    EXPECT_EQ(FocusName(), QStringLiteral("Edit2"));
    // The opening bracket is at position 0, the area at 1 to 3, the closing bracket at 4 and the
    // number from 5. Five digits fill 5 to 9, so the first blank is 10.
    EXPECT_EQ(Phone()->cursorPosition(), 10);
    EXPECT_FALSE(Phone()->hasSelectedText());
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(   )12345    "));

    // Still refused the next time, until the number is complete.
    LeavePhone();
    EXPECT_EQ(ErrorCount(), 2u);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit2"));
    // The cursor was left on the first blank, so these four digits complete the number without any
    // repositioning.
    QTest::keyClicks(Phone(), "6789");
    LeavePhone();
    EXPECT_EQ(ErrorCount(), 2u);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit7"));
    EXPECT_EQ(form->FieldText(TMainField::Edit2), "(   )123456789");
}

TEST_F(Form1PhoneTest, EnterInAnIncompleteNumberIsRefused) {
    EnterPhone();
    QTest::keyClicks(Phone(), "123456");
    // Enter checks the number like leaving does, but the focus stays in the field. Return and the
    // keypad's Enter are separate key codes, so the test uses both.
    QTest::keyClick(Phone(), Qt::Key_Return);
    ASSERT_EQ(ErrorCount(), 1u);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit2"));
    // 123 fills the area and 456 takes positions 5 to 7, which leaves 8 as the first blank.
    EXPECT_EQ(Phone()->cursorPosition(), 8);

    QTest::keyClicks(Phone(), "789012");
    QTest::keyClick(Phone(), Qt::Key_Enter);
    EXPECT_EQ(ErrorCount(), 1u);
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(123)456789012"));
}

TEST_F(Form1PhoneTest, ClickingAButtonWithAnIncompleteNumberRunsNoCommand) {
    EnterPhone();
    QTest::keyClicks(Phone(), ")12345");
    // The spy keeps counting through the whole test: 0 after the refused click, 1 after the
    // accepted one.
    QSignalSpy clicks(Button("BitBtn2"), &QPushButton::clicked);
    Click("BitBtn2");

    EXPECT_EQ(ErrorCount(), 1u);
    EXPECT_EQ(clicks.count(), 0);
    // The press is broken off by the error box, and the button must not stay drawn as pressed.
    EXPECT_FALSE(Button("BitBtn2")->isDown());
    // The first activation set 1; a command that had run would have made it 2.
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("1"));
    EXPECT_EQ(FocusName(), QStringLiteral("Edit2"));
    EXPECT_EQ(Phone()->cursorPosition(), 10);

    // The window takes clicks again once the box is closed.
    QTest::keyClick(Phone(), Qt::Key_Escape);
    Click("BitBtn2");
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(Edit("EditCod")->text(), QStringLiteral("2"));
    EXPECT_EQ(ErrorCount(), 1u);
}

TEST_F(Form1PhoneTest, UntouchedFieldIsNotValidated) {
    EnterPhone();
    LeavePhone();
    EXPECT_EQ(FocusName(), QStringLiteral("Edit7"));
    EnterPhone();
    // The blank pattern is incomplete too, but it passes as long as the user changed nothing.
    // Enter and cursor keys are not changes.
    QTest::keyClick(Phone(), Qt::Key_Return);
    QTest::keyClick(Phone(), Qt::Key_Right);
    LeavePhone();
    EXPECT_EQ(ErrorCount(), 0u);
    EXPECT_EQ(form->FieldText(TMainField::Edit2), "(   )         ");
}

TEST_F(Form1PhoneTest, EscapeRestoresTheTextTheFieldHadWhenEntered) {
    form->SetFieldText(TMainField::Edit2, "(021)123456789");
    EnterPhone();
    // Position 5 is the first digit of the number. Typing in the mask overwrites, so 999 replaces
    // 123 and the digits behind it stay in place.
    Phone()->setCursorPosition(5);
    QTest::keyClicks(Phone(), "999");
    ASSERT_EQ(Phone()->Text(), QStringLiteral("(021)999456789"));
    QTest::keyClick(Phone(), Qt::Key_Escape);
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(021)123456789"));
    EXPECT_FALSE(Phone()->isModified());
    LeavePhone();
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(Form1PhoneTest, EscapeAfterARefusalRestoresTheTextBeforeTheChange) {
    form->SetFieldText(TMainField::Edit2, "(021)123456789");
    EnterPhone();
    Phone()->selectAll();
    // Deleting all digits leaves the same blank pattern that passes in an untouched field; here it
    // is refused because the user made the change.
    QTest::keyClick(Phone(), Qt::Key_Delete);
    LeavePhone();
    ASSERT_EQ(ErrorCount(), 1u);
    QTest::keyClick(Phone(), Qt::Key_Escape);
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(021)123456789"));
    LeavePhone();
    EXPECT_EQ(ErrorCount(), 1u);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit7"));
}

TEST_F(Form1PhoneTest, ErrorBoxTakingTheFocusDoesNotValidateAgain) {
    // The box is really shown: it takes the activation and gives it back when it closes.
    runner.answer = [](QDialog& dialog) {
        dialog.show();
        const bool active = QTest::qWaitForWindowActive(&dialog);
        dialog.close();
        return active ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    EnterPhone();
    QTest::keyClicks(Phone(), ")12345");
    LeavePhone();
    ASSERT_EQ(ErrorCount(), 1u);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Losing and regaining the activation also moves the focus out of and into the field, which
    // must neither raise a second box nor count as a new entry.
    EXPECT_EQ(ErrorCount(), 1u);
    EXPECT_EQ(FocusName(), QStringLiteral("Edit2"));
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(   )12345    "));
    // Escape still knows the text from before the change.
    QTest::keyClick(Phone(), Qt::Key_Escape);
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(   )         "));
}

TEST_F(Form1PhoneTest, DigitsOtherThanAsciiAreNotTaken) {
    EnterPhone();
    // These are decimal digits to Unicode, so a plain digit test such as QChar::isDigit would let
    // them in.
    TypeText(Phone(), QStringLiteral("١٢٣"));
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(   )         "));
    TypeText(Phone(), QStringLiteral("123"));
    // The dropped keys did not move the cursor, so 123 starts at the first area place.
    EXPECT_EQ(Phone()->Text(), QStringLiteral("(123)         "));
}

TEST_F(Form1PhoneTest, CloseBoxEndsTheProgramAlsoWithAnIncompleteNumber) {
    EnterPhone();
    QTest::keyClicks(Phone(), ")12345");
    // Closing through the window handle takes the route of the close box, without moving the focus
    // to another control first.
    form->windowHandle()->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ErrorCount(), 0u);
}

}  // namespace
