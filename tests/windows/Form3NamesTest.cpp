// The name box: completion while typing, choosing from the drop-down, and the look-up itself.

#include <QInputMethodEvent>
#include <QListView>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "FaultySystemCalls.h"

#include "Form3Fixture.h"

namespace {

struct TTypeAheadCase {
    const char* name;
    std::vector<std::string> names;  // file order, Windows-1252
    QString keys;                    // '\b' is Backspace
    QString text;                    // what the box shows afterwards
    QString selectedText;            // its selected part
    int index;                       // the selected item
};

void PrintTo(const TTypeAheadCase& c, std::ostream* out) {
    *out << c.name;
}

class TypeAheadTest : public ListWindowTest,
                      public ::testing::WithParamInterface<TTypeAheadCase> {};

TEST_P(TypeAheadTest, CompletesAndSelects) {
    const TTypeAheadCase& c = GetParam();
    int number = 1;
    for (const std::string& name : c.names) {
        Append(Client(std::to_string(number++), name));
    }
    Show();
    Names()->setFocus();
    Type(c.keys);
    EXPECT_EQ(Names()->currentText(), c.text);
    EXPECT_EQ(Names()->lineEdit()->selectedText(), c.selectedText);
    EXPECT_EQ(Names()->SelectedIndex(), c.index);
    if (c.index >= 0) {
        EXPECT_EQ(Names()->currentIndex(), c.index);  // the drop-down opens on it
    }

    // Enter, and leaving the box, keep the text as typed and the selected item.
    QTest::keyClick(Names(), Qt::Key_Return);
    EXPECT_EQ(Names()->currentText(), c.text);
    EXPECT_EQ(Names()->SelectedIndex(), c.index);
    Control<QWidget>("BitBtn2")->setFocus();
    EXPECT_EQ(Names()->currentText(), c.text);
    EXPECT_EQ(Names()->SelectedIndex(), c.index);
}

const TTypeAheadCase TypeAheadCases[] = {
    {"LowerCaseFirstLetterSelectsTheCapitalisedName",
     {"Bruno", "Ana Silva"},
     "a",
     "ana Silva",
     "na Silva",
     1},
    {"EqualNamesSelectTheFirstInFileOrder", {"Carla", "Ana", "Ana"}, "an", "ana", "a", 1},
    {"ContinuingToTypeNarrowsToALaterName",
     {"Ana Silva", "Ana Sousa", "Bruno"},
     "ana so",
     "ana sousa",
     "usa",
     1},
    {"NamesDifferingInCaseSelectTheFirst", {"Ana", "ana"}, "ana", "ana", "", 0},
    {"TypingOverTheCompletionKeepsTheTypedCase", {"Ana Silva"}, "ANA S", "ANA Silva", "ilva", 0},
    {"AWholeNameLeavesNothingSelected", {"Ana"}, "ana", "ana", "", 0},
    {"BackspaceRemovesTheCompletion", {"Ana Silva"}, "an\b", "an", "", -1},
    {"BackspaceWithoutSelectionRemovesACharacter", {"Ana"}, "ana\b", "an", "", -1},
    {"NoMatchTypesTheCharacter", {"Ana"}, "z", "z", "", -1},
    {"NoMatchReplacesTheCompletion", {"Ana Silva"}, "anx", "anx", "", -1},
    {"AfterNoMatchAndBackspaceANewSearchStartsOver",
     {"Ana Silva"},
     "x\ba",
     "ana Silva",
     "na Silva",
     0},
    {"BackspaceThenTypingFindsAnEarlierName",
     {"Ana Silva", "Ana Sousa"},
     "ana so\b\bi",
     "ana silva",
     "lva",
     0},
    {"AccentedLettersIgnoreCase",
     {"Ana", "\xC1lvaro"},
     QString::fromUtf8("\xC3\xA1"),
     QString::fromUtf8("\xC3\xA1lvaro"),
     "lvaro",
     1},
    {"ACharacterTheFileCannotHoldMatchesNothing",
     {"Ana"},
     QString::fromUtf8("\xCE\xA9"),
     QString::fromUtf8("\xCE\xA9"),
     "",
     -1},
    {"AnEmptyListMatchesNothing", {}, "a", "a", "", -1},
};

INSTANTIATE_TEST_SUITE_P(NameBox, TypeAheadTest, ::testing::ValuesIn(TypeAheadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListWindowTest, ChoosingFromTheDropDownSelectsTheName) {
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Append(Client("3", "Carla"));
    Show();
    TNameComboBox* box = Names();
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(box->SelectedIndex(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("Bruno"));

    Click("BitBtn1");
    EXPECT_EQ(main_.fields, Client("2", "Bruno"));
}

// Letters composed by an input method (a dead key then a vowel) complete like typed ones.
TEST_F(ListWindowTest, LettersFromAnInputMethodCompleteToo) {
    Append(Client("1", "Bruno"));
    Append(Client("2", "\xC2ngela Matos"));  // Ângela
    Show();
    Names()->setFocus();
    QInputMethodEvent composing(QStringLiteral("~"), {});
    QApplication::sendEvent(Names(), &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00E2"));  // â
    QApplication::sendEvent(Names(), &commit);
    EXPECT_EQ(Names()->currentText(), QStringLiteral("\u00E2ngela Matos"));
    EXPECT_EQ(Names()->lineEdit()->selectedText(), QStringLiteral("ngela Matos"));
    EXPECT_EQ(Names()->SelectedIndex(), 1);
}

// Settings that keep Qt's combo box from completing, inserting or measuring on its own: at a
// million names each of those costs seconds.
TEST_F(ListWindowTest, NameBoxLeavesLookUpAndMeasuringToItself) {
    TNameComboBox* box = Names();
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->completer(), nullptr);
    EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(box->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* list = qobject_cast<QListView*>(box->view());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->uniformItemSizes());
    box->AddName("Ana");
    box->Publish();
    EXPECT_EQ(list->sizeHintForRow(0), 13);
}

TEST_F(ListWindowTest, ArrowKeysSelectTheNextName) {
    Append(Client("1", "Ana"));
    Append(Client("2", "Bruno"));
    Show();
    Type(QStringLiteral("a"));
    QTest::keyClick(Names(), Qt::Key_Down);
    EXPECT_EQ(Names()->SelectedIndex(), 1);
    EXPECT_EQ(Names()->currentText(), QStringLiteral("Bruno"));
}

TEST_F(ListWindowTest, AReloadEmptiesTheBoxAndForgetsThePick) {
    Append(Client("1", "Ana"));
    Show();
    Type(QStringLiteral("an"));
    ASSERT_EQ(Names()->SelectedIndex(), 0);
    Click("BitBtn2");
    Show();
    EXPECT_TRUE(Names()->currentText().isEmpty());
    EXPECT_EQ(Names()->SelectedIndex(), -1);
    EXPECT_EQ(Names()->count(), 1);
}

// The case-folded bytes say two Windows-1252 characters are equal exactly when Qt's
// case-insensitive comparison does.
TEST(NameLookUp, FoldedBytesAgreeWithQtIgnoringCase) {
    const auto& fold = TNameListModel::FoldTable();
    for (int a = 0; a < 256; ++a) {
        const char ca = static_cast<char>(a);
        const QString sa = FromAnsi(std::string_view(&ca, 1));
        for (int b = 0; b < 256; ++b) {
            const char cb = static_cast<char>(b);
            const QString sb = FromAnsi(std::string_view(&cb, 1));
            const bool equal = sa.compare(sb, Qt::CaseInsensitive) == 0;
            ASSERT_EQ(fold[static_cast<std::size_t>(a)] == fold[static_cast<std::size_t>(b)], equal)
                << a << " " << b;
        }
    }
}

// Resuming from the previous match gives what a scan from the first name gives.
TEST(NameLookUp, ResumedSearchesMatchAFullScan) {
    TNameComboBox box;
    const std::vector<std::string> names = {"Bea",        "ana", "Ana Rita",  "Anabela",
                                            "ANA RITA B", "Zé",  "Ana Rita C"};
    for (const std::string& name : names) {
        box.AddName(name);
    }
    box.Publish();
    const auto fullScan = [&](const QString& text) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (FromAnsi(names[i]).startsWith(text, Qt::CaseInsensitive)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const QStringList searches = {"a",   "an",         "ana",        "ana ",        "ana r",
                                  "ana", "ana rita",   "ana rita ",  "ana rita c",  "ana rita cx",
                                  "b",   "anab",       "anabela!",   "anabela!!",   "z",
                                  "",    "ana rita b", "ANA RITA B", "ana rita bb", "x"};
    for (const QString& s : searches) {
        EXPECT_EQ(box.FindName(s), fullScan(s)) << s.toStdString();
    }
}

TEST(NameLookUp, ClearingEmptiesItemsTextAndPick) {
    TNameComboBox box;
    box.AddName("Ana");
    box.AddName("Bruno");
    box.Publish();
    EXPECT_EQ(box.count(), 2);
    EXPECT_TRUE(box.currentText().isEmpty());  // adding picks nothing
    EXPECT_EQ(box.SelectedIndex(), -1);
    box.lineEdit()->setText(QStringLiteral("Bru"));
    box.ClearNames();
    EXPECT_TRUE(box.currentText().isEmpty());  // at once; the items when published
    box.Publish();
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(box.currentText().isEmpty());
}

}  // namespace

namespace {

// The names are read while the window is already shown. A key typed at once waits for all of
// them and gets the exact answer: the first match in file order, never one from a part.
TEST_F(ListWindowTest, ALookUpTypedBeforeTheNamesAreReadWaitsForEveryName) {
    constexpr int Records = 60000;
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < Records; ++i) {
            const TClientRecord record =
                MakeRecord(Client(std::to_string(i + 1), i == Records - 1 ? "Zulmira" : "Ana"));
            out.write(reinterpret_cast<const char*>(record.bytes.data()), ClientRecordSize);
        }
    }
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    Names()->setFocus();
    Type(QStringLiteral("z"));
    EXPECT_FALSE(Window().NamesPending());
    EXPECT_EQ(Names()->SelectedIndex(), Records - 1);
    EXPECT_EQ(Names()->currentText(), QStringLiteral("zulmira"));
    EXPECT_EQ(Names()->count(), Records);
    EXPECT_EQ(GridModel()->rowCount(), Records);
    EXPECT_TRUE(runner_.Messages().empty());
}

// The store's reads as the system makes them, except that those of any thread but the one that
// made this object wait until Release: the names' thread is held while the window goes on.
class TGatedNameReads : public TSystemCalls {
  public:
    ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        if (std::this_thread::get_id() != windowThread_) {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        }
        return TSystemCalls::Pread(fd, buffer, size, offset);
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    const std::thread::id windowThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A click and keys that arrive while the names are still being read, the busy cursor shown at
// once: the window waits for the names without handling any of them, then handles each in
// order with the usual completion, and the list holds every name.
TEST_F(ListWindowTest, KeysTypedWhileTheNamesAreReadAreHandledInOrderAfterThem) {
    Append(Client("1", "Bruno"));
    Append(Client("2", "Maria"));
    Append(Client("3", "Marta Silva"));
    Append(Client("4", "Marta Sousa"));
    TGatedNameReads gate;
    TInstalledCalls installed(gate);
    // The busy cursor is first shown while the window waits for the names, as on a large file.
    Window().SetBusyCursorDelay(std::chrono::hours(1));
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    ASSERT_TRUE(Window().NamesPending());
    Window().SetBusyCursorDelay(std::chrono::milliseconds(0));

    // The names are let through a while after the window has begun to wait for them.
    std::atomic<bool> waiting = false;
    const std::function<void()> waitForNames = Names()->beforeUse;
    Names()->beforeUse = [&] {
        waiting = true;
        waitForNames();
    };
    std::thread opener([&] {
        for (int i = 0; i < 10000 && !waiting; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.Release();
    });

    QLineEdit* edit = Names()->lineEdit();
    const QPointF inBox = QRectF(edit->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            edit, new QMouseEvent(type, inBox, edit->mapToGlobal(inBox), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier));
    }
    for (const QChar c : QStringLiteral("marta s")) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QCoreApplication::postEvent(Names(),
                                        new QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier, c));
        }
    }
    QCoreApplication::processEvents();
    opener.join();

    EXPECT_FALSE(Window().NamesPending());
    EXPECT_EQ(Names()->currentText(), QStringLiteral("marta silva"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ilva"));
    EXPECT_EQ(Names()->SelectedIndex(), 2);
    EXPECT_EQ(NameItems(), (std::vector<QString>{"Bruno", "Maria", "Marta Silva", "Marta Sousa"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Click("BitBtn1");
    EXPECT_EQ(main_.fields, Client("3", "Marta Silva"));
    EXPECT_TRUE(runner_.Messages().empty());
}

// A names read that fails shows the error box, with the names read before it in the list.
TEST_F(ListWindowTest, AFailingNamesReadShowsTheErrorBox) {
    Append(Client("1", "Ana"));
    Show();
    TClientFile closed;
    Window().BeginLoad();
    Window().ClearNames();
    Window().LoadNames(std::make_unique<TNameLoad>(closed, 3));
    Window().EndLoad();
    Window().WaitForNames();
    QCoreApplication::processEvents();
    EXPECT_EQ(runner_.Messages(), (std::vector<QString>{"I/O error 103."}));
    EXPECT_EQ(Names()->count(), 0);
    EXPECT_FALSE(Window().NamesPending());
}

}  // namespace
