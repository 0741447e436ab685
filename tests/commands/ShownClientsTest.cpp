// The clients a list shows as printing reads them: a file's records in file order, read where
// they lie; a record no longer whole comes empty, as the list shows it.

#include <gtest/gtest.h>

#include <vector>

#include "DataFileFixture.h"
#include "ShownClients.h"

namespace {

using ShownClientsTest = DataFileTest;

TEST_F(ShownClientsTest, FileRowsAreTheRecordsInFileOrderAndEmptyWhenCutAway) {
    appendTagged(5);
    TClientFile file;
    file.Open(path(), TOpenMode::ReadOnly);
    file.Seek(4);
    const TFileRows rows(file, 5);
    EXPECT_EQ(rows.Count(), 5);

    std::vector<TClientRecord> read(3);
    rows.Read(1, read);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(read[std::size_t(k)], TaggedRecord(0, k + 1)) << k;
    }
    EXPECT_FALSE(file.AtEnd());  // the file's position is where it was

    // Another program cuts the last record and a half away.
    truncateBy(ClientRecordSize + ClientRecordSize / 2);
    rows.Read(2, read);
    EXPECT_EQ(read[0], TaggedRecord(0, 2));
    EXPECT_EQ(read[1], TClientRecord());
    EXPECT_EQ(read[2], TClientRecord());
}

}  // namespace
