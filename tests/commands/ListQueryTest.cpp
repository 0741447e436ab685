// What the list shows of its file: the row map, a find's clients, a sort's order, both at once,
// records added later, and the failure of a find's read; over data files of a few clients.

#include "ListQuery.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnsiText.h"
#include "DataFolder.h"
#include "ShownRows.h"
#include "ViewFakes.h"

namespace {

std::string W(const char* utf8) {
    return *ToAnsi(QString::fromUtf8(utf8));
}

// A client with a name, a NIF and a street; its other fields from its number.
TClientRecord Client(int number, const char* name, const char* nif, const char* street) {
    const std::string texts[ClientFieldCount] = {std::to_string(number),
                                                 W(name),
                                                 "(351)91234567" + std::to_string(number % 10),
                                                 W(street),
                                                 "00350000" + std::to_string(number),
                                                 nif,
                                                 "S\xE9",
                                                 "c" + std::to_string(number) + "@example.pt"};
    TClientRecord record;
    for (std::size_t i = 0; i < ClientFieldCount; ++i) {
        record.SetText(static_cast<TClientField>(i), texts[i]);
    }
    return record;
}

const TClientRecord Erased{};

// Names with accents, case and namesakes, so that Portuguese order, file order among equals and
// the find's folding all show.
const std::vector<TClientRecord> Clients = {
    Client(1, "Rui Sá", "500000010", "Rua das Flores"),
    Client(2, "Ana Sousa", "9", "Av. da Liberdade"),
    Erased,
    Client(4, "Álvaro Ramos", "123456789", "Rua do Ouro"),
    Client(5, "ana sousa", "0010", "Rua das Flores, 3"),
    Client(6, "Zé Conceição", "10", "Largo do Carmo"),
    Client(7, "Ângela Sá", "", "Praça da Alegria"),
    Client(8, "Ana Sousa", "500000010", "Rua Augusta"),
};

class ListQueryTest : public ::testing::Test {
  protected:
    void Open(const std::vector<TClientRecord>& records) {
        path = folder.Make("clients.dat", records);
        file = std::make_shared<TClientFile>();
        file->Open(path);
    }
    // The query over every record of the file, with its threads' word awaited and taken.
    void Load(TListQuery& query) { query.Load(file, file->RecordCount()); }
    static TListQuery::TChange Settle(TListQuery& query) {
        query.Wait();
        return query.Take();
    }
    static std::vector<TRecordPosition> Shown(const TListQuery& query) {
        std::vector<TRecordPosition> rows;
        for (std::int64_t r = 0; r < query.Rows().Count(); ++r) {
            rows.push_back(query.Rows().RecordAt(r));
        }
        return rows;
    }
    using P = std::vector<TRecordPosition>;

    TDataFolder folder;
    std::string path;
    std::shared_ptr<TClientFile> file;
};

TEST(ShownRows, MapsRowsToRecordsAndTakesAddedRecords) {
    TShownRows rows;
    rows.ShowAll(3);
    EXPECT_TRUE(rows.All());
    EXPECT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows.RecordAt(2), 2);
    EXPECT_EQ(rows.RecordAt(3), -1);
    EXPECT_EQ(rows.RecordAt(-1), -1);
    EXPECT_EQ(rows.RowOf(2), 2);
    EXPECT_EQ(rows.RowOf(3), -1);
    // A record after the last keeps the rows every record's.
    rows.Insert(3, 3);
    EXPECT_TRUE(rows.All());
    EXPECT_EQ(rows.Count(), 4);
    // One placed elsewhere makes them a list.
    rows.Insert(1, 4);
    EXPECT_FALSE(rows.All());
    for (const auto& [row, record] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 4}, {2, 1}, {4, 3}}) {
        EXPECT_EQ(rows.RecordAt(row), record) << row;
    }
    EXPECT_EQ(rows.RowOf(4), 1);
    EXPECT_EQ(rows.RowOf(3), 4);

    rows.Show({7, 2});
    rows.Append(std::vector<std::uint32_t>{5});
    EXPECT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows.RecordAt(2), 5);
    EXPECT_EQ(rows.RowOf(7), 0);
}

TEST_F(ListQueryTest, RowsAreReadInRunsAndARecordNotInTheFileComesEmpty) {
    Open({Client(1, "A", "", ""), Client(2, "B", "", ""), Client(3, "C", "", ""),
          Client(4, "D", "", "")});
    TShownRows rows;
    rows.Show({2, 3, 0, 9, 1});
    std::vector<TClientRecord> read(5);
    bool whole[5] = {};
    rows.Read(*file, 0, read, whole);
    const std::vector<std::string> names = {"C", "D", "A", "", "B"};
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].Text(TClientField::Nome), names[i]) << i;
        EXPECT_EQ(whole[i], i != 3) << i;
    }
    // Printing reads the same rows.
    const TShownClients shown(*file, rows, 5);
    std::vector<TClientRecord> printed(2);
    shown.Read(1, printed);
    EXPECT_EQ(printed[0].Text(TClientField::Nome), "D");
    EXPECT_EQ(printed[1].Text(TClientField::Nome), "A");
}

TEST_F(ListQueryTest, AFindShowsItsClientsInFileOrderAndItsEndShowsEveryClient) {
    Open(Clients);
    TListQuery query;
    Load(query);
    EXPECT_TRUE(query.Rows().All());
    EXPECT_EQ(query.Rows().Count(), 8);

    struct TCase {
        const char* text;
        P rows;
    };
    const TCase cases[] = {
        {"ana sousa", {1, 4, 7}},
        {"SA", {0, 1, 4, 6, 7}},  // "Sá", "Sousa" ...
        {"\xC3\xA7\x61o", {5}},   // "ção" in "Conceição"
        {"flores", {0, 4}},
        {"9", {0, 1, 3, 4, 5, 6, 7}},  // every phone holds a 9; the erased record nothing
        {"500 000 010", {0, 7}},
        {"xyzzy", {}},
        {"", {0, 1, 3, 4, 5, 6, 7}},  // every client, but the erased one
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        query.Find(TFindText(W(c.text)));
        EXPECT_TRUE(query.Finding());
        EXPECT_EQ(query.Rows().Count(), 0);  // the rows come as they are found
        const TListQuery::TChange change = Settle(query);
        EXPECT_EQ(change,
                  c.rows.empty() ? TListQuery::TChange::None : TListQuery::TChange::Appended);
        EXPECT_TRUE(query.FindEnded());
        EXPECT_EQ(Shown(query), c.rows);
    }
    query.EndFind();
    EXPECT_FALSE(query.Finding());
    EXPECT_TRUE(query.Rows().All());
    EXPECT_EQ(query.Rows().Count(), 8);
}

TEST_F(ListQueryTest, ANewTextReplacesTheFindUnderWayAndANarrowerOneKeepsToItsClients) {
    // Enough clients that the first find is still at work when the next text comes.
    std::vector<TClientRecord> many;
    for (int i = 0; i < 20000; ++i) {
        many.push_back(Client(i, i % 3 == 0 ? "Ana Sousa" : "Rui Sá", "", "Rua"));
    }
    Open(many);
    TListQuery query;
    Load(query);
    query.Find(TFindText("ana"));
    query.Find(TFindText("rui"));
    Settle(query);
    ASSERT_EQ(query.Rows().Count(), 20000 - 6667);
    for (std::int64_t r = 0; r < query.Rows().Count(); ++r) {
        ASSERT_NE(query.Rows().RecordAt(r) % 3, 0) << r;
    }
    // The narrower text, typed while nothing else runs, finds the same as over the whole file.
    query.Find(TFindText("rui s"));
    Settle(query);
    EXPECT_EQ(query.Rows().Count(), 20000 - 6667);
    query.Find(TFindText("rui so"));
    Settle(query);
    EXPECT_EQ(query.Rows().Count(), 0);
}

TEST_F(ListQueryTest, SortsByAColumnAndCombinesWithAFind) {
    Open(Clients);
    TListQuery query;
    Load(query);
    struct TCase {
        TClientField field;
        TSortDirection direction;
        const char* find;  // nullptr: none
        P rows;
    };
    const TCase cases[] = {
        // Accents and case count only between equal letters (small before capital); equal
        // names keep file order, in both directions.
        {TClientField::Nome, TSortDirection::Ascending, nullptr, {2, 3, 4, 1, 7, 6, 0, 5}},
        {TClientField::Nome, TSortDirection::Descending, nullptr, {5, 0, 6, 1, 7, 4, 3, 2}},
        {TClientField::Nome, TSortDirection::Ascending, "sousa", {4, 1, 7}},
        {TClientField::Nome, TSortDirection::Descending, "sa", {0, 6, 1, 7, 4}},
        // By the number the digits make: "9" before "10" and "0010"; empty texts first.
        {TClientField::NIF, TSortDirection::Ascending, nullptr, {2, 6, 1, 4, 5, 3, 0, 7}},
        {TClientField::NIF, TSortDirection::Descending, "sa", {0, 7, 4, 1, 6}},
        {TClientField::NIF, TSortDirection::FileOrder, "sa", {0, 1, 4, 6, 7}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.field)) + " " +
                     std::to_string(static_cast<int>(c.direction)) + " " +
                     (c.find != nullptr ? c.find : "-"));
        query.EndFind();
        query.Sort(c.field, c.direction);
        Settle(query);
        if (c.find != nullptr) {
            query.Find(TFindText(W(c.find)));
            Settle(query);
        }
        EXPECT_FALSE(query.Sorting());
        EXPECT_EQ(Shown(query), c.rows);
        // The find's end shows every client in the sort's order.
        query.EndFind();
        EXPECT_EQ(query.Rows().Count(), 8);
    }
}

TEST_F(ListQueryTest, ASortAskedForLaterWinsOverOneStillAtWork) {
    Open(Clients);
    TListQuery query;
    Load(query);
    query.Sort(TClientField::Nome, TSortDirection::Ascending);
    EXPECT_TRUE(query.Sorting());
    query.Sort(TClientField::Nome, TSortDirection::Descending);
    Settle(query);
    EXPECT_EQ(query.SortDirection(), TSortDirection::Descending);
    EXPECT_EQ(Shown(query), (P{5, 0, 6, 1, 7, 4, 3, 2}));
    // Back to file order at once.
    query.Sort(TClientField::Nome, TSortDirection::FileOrder);
    EXPECT_TRUE(query.Rows().All());
}

// Records added to the file later (another desk's) go where a new find and sort over the whole
// file would put them.
TEST_F(ListQueryTest, AddedRecordsTakeThePlacesANewQueryGivesThem) {
    Open(Clients);
    const std::vector<TClientRecord> added = {
        Client(9, "Ana Sousa", "9", "Rua Nova"),         // a namesake: after the others
        Client(10, "Aaron", "0", "Rua"),                 // first of all
        Client(11, "Zé Conceição", "10", "Rua"),         // equal to one before
        Client(12, "Bruno", "50000001", "Sem sa"),       // no "ana", found by "sa"
        Erased,                                          // never found
        Client(14, "álvaro ramos", "123456789", "Rua"),  // equal but for case and accent
    };
    struct TCase {
        TClientField field;
        TSortDirection direction;
        const char* find;
    };
    const TCase cases[] = {
        {TClientField::Nome, TSortDirection::FileOrder, nullptr},
        {TClientField::Nome, TSortDirection::FileOrder, "sa"},
        {TClientField::Nome, TSortDirection::Ascending, nullptr},
        {TClientField::Nome, TSortDirection::Descending, "sa"},
        {TClientField::NIF, TSortDirection::Ascending, "a"},
        {TClientField::NIF, TSortDirection::Descending, nullptr},
        {TClientField::Morada, TSortDirection::Ascending, "rua"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.field)) + " " +
                     std::to_string(static_cast<int>(c.direction)) + " " +
                     (c.find != nullptr ? c.find : "-"));
        // The case's sort and find over the file as it is, their threads' word taken.
        const auto ask = [&](TListQuery& query) {
            Load(query);
            query.Sort(c.field, c.direction);
            if (c.find != nullptr) {
                query.Find(TFindText(c.find));
            }
            Settle(query);
        };
        Open(Clients);
        TListQuery query;
        ask(query);
        // Half of them while the find and the sort may still be at work.
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (i == added.size() / 2) {
                Settle(query);
            }
            file->Append(added[i]);
            query.Added(file->RecordCount() - 1, added[i]);
        }
        Settle(query);
        EXPECT_EQ(query.Count(), TRecordPosition(Clients.size() + added.size()));

        TListQuery fresh;
        ask(fresh);
        EXPECT_EQ(Shown(query), Shown(fresh));
    }
}

TEST_F(ListQueryTest, ALoadRunsTheFindAndTheSortAgainAndClearForgetsThem) {
    Open(Clients);
    TListQuery query;
    query.Load(file, 4);
    query.Sort(TClientField::Nome, TSortDirection::Ascending);
    query.Find(TFindText("a"));
    Settle(query);
    EXPECT_EQ(Shown(query), (P{3, 1, 0}));
    Load(query);  // the whole file now
    Settle(query);
    EXPECT_EQ(Shown(query), (P{3, 4, 1, 7, 6, 0, 5}));
    query.Clear();
    EXPECT_FALSE(query.Finding());
    EXPECT_EQ(query.SortDirection(), TSortDirection::FileOrder);
    EXPECT_TRUE(query.Rows().All());
    EXPECT_EQ(query.Rows().Count(), 8);
}

TEST_F(ListQueryTest, AFailedReadIsRaisedOnceAndTheRowsStay) {
    auto closed = std::make_shared<TClientFile>();  // never opened: every read fails
    TListQuery query;
    query.Load(closed, 3);
    query.Find(TFindText("ana"));
    query.Wait();
    try {
        query.Take();
        ADD_FAILURE() << "no failure";
    } catch (const ClientFileError& error) {
        EXPECT_EQ(error.Code(), 103);
    }
    EXPECT_EQ(query.Take(), TListQuery::TChange::None);
    EXPECT_TRUE(query.FindEnded());

    query.EndFind();
    query.Sort(TClientField::NIF, TSortDirection::Ascending);
    query.Wait();
    EXPECT_THROW(query.Take(), ClientFileError);
    // The rows go back to file order, and say so.
    EXPECT_EQ(query.SortDirection(), TSortDirection::FileOrder);
    EXPECT_TRUE(query.Rows().All());
    EXPECT_EQ(query.Take(), TListQuery::TChange::None);
}

TEST(SortClicks, ANewColumnAscendsThenDescendsThenFileOrder) {
    using D = TSortDirection;
    const TClientField nome = TClientField::Nome;
    const TClientField nif = TClientField::NIF;
    EXPECT_EQ(NextSortDirection(nome, nome, D::FileOrder), D::Ascending);
    EXPECT_EQ(NextSortDirection(nome, nome, D::Ascending), D::Descending);
    EXPECT_EQ(NextSortDirection(nome, nome, D::Descending), D::FileOrder);
    EXPECT_EQ(NextSortDirection(nif, nome, D::Ascending), D::Ascending);
    EXPECT_EQ(NextSortDirection(nif, nome, D::Descending), D::Ascending);
}

}  // namespace
