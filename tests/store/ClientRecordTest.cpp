/*
 * Checks how a client record turns text into its 738 bytes and back. The tests write through
 * SetText, then look at the raw byte array or ask Text for the field, so the stored form and its
 * reading are tested apart as well as together. The layout they hold to is a length byte at the
 * field's offset, then a fixed run of content bytes, cut at the field's capacity and filled up
 * with zeros. One test fills the array by hand instead, to see how Text treats a length that does
 * not fit.
 */
#include "ClientRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr TClientField AllFields[] = {
    TClientField::ClienteNo, TClientField::Nome, TClientField::Telefone,  TClientField::Morada,
    TClientField::NIB,       TClientField::NIF,  TClientField::Freguesia, TClientField::EMail,
};

// The range is not checked, so from + n must stay within the record.
std::vector<unsigned char> Slice(const TClientRecord& record, std::size_t from, std::size_t n) {
    return {record.bytes.begin() + from, record.bytes.begin() + from + n};
}

TEST(ClientRecordTest, ExampleRecordHasTheDocumentedBytes) {
    TClientRecord record;
    record.SetText(TClientField::ClienteNo, "1");
    record.SetText(TClientField::Nome, "Ana");
    record.SetText(TClientField::Telefone, "(   )         ");
    for (auto field : {TClientField::Morada, TClientField::NIB, TClientField::NIF,
                       TClientField::Freguesia, TClientField::EMail}) {
        record.SetText(field, "");
    }

    EXPECT_EQ(Slice(record, 0, 2), (std::vector<unsigned char>{0x01, 0x31}));
    EXPECT_EQ(Slice(record, 21, 4), (std::vector<unsigned char>{0x03, 0x41, 0x6E, 0x61}));
    // The phone text is 14 characters, five up to the closing bracket and nine spaces after it, so
    // the slice is 15 bytes: 0x0E and then the text. Spaces are content and count in the length.
    std::vector<unsigned char> phone{0x0E, 0x28, 0x20, 0x20, 0x20, 0x29};
    phone.insert(phone.end(), 9, 0x20);
    EXPECT_EQ(Slice(record, 222, 15), phone);
    // An empty text is a zero length byte. An offset is the one before it plus a length byte and
    // the capacity, as in 465 + 1 + 70 = 536.
    for (std::size_t offset : {293, 394, 465, 536, 637}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(record.bytes[offset], 0x00);
    }
    EXPECT_EQ(record.Text(TClientField::Telefone), "(   )         ");
}

struct CutCase {
    const char* name;
    TClientField field;
    std::size_t inputLength;
    std::size_t storedLength;
};

class CutToCapacityTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutToCapacityTest, StoresThePrefixThatFitsAndItsLength) {
    const CutCase& c = GetParam();
    std::string text;
    for (std::size_t i = 0; i < c.inputLength; ++i) {
        text.push_back(static_cast<char>('A' + i % 26));
    }
    TClientRecord record;
    record.SetText(c.field, text);

    const std::size_t at = ClientFieldOffset[FieldIndex(c.field)];
    EXPECT_EQ(record.bytes[at], c.storedLength);
    EXPECT_EQ(record.Text(c.field), text.substr(0, c.storedLength));
    // Nothing spills into the next field.
    const std::size_t end = at + 1 + ClientFieldCapacity[FieldIndex(c.field)];
    for (std::size_t i = end; i < ClientRecordSize; ++i) {
        ASSERT_EQ(record.bytes[i], 0) << "byte " << i;
    }
}

// In one byte 300 becomes 44 and 256 becomes 0, so a length narrowed before it is compared with
// the capacity would store too little text. The cut has to come first.
INSTANTIATE_TEST_SUITE_P(
    Fields, CutToCapacityTest,
    ::testing::Values(CutCase{"Number25", TClientField::ClienteNo, 25, 20},
                      CutCase{"NumberAtCapacity", TClientField::ClienteNo, 20, 20},
                      CutCase{"Name230", TClientField::Nome, 230, 200},
                      CutCase{"Name300", TClientField::Nome, 300, 200},
                      CutCase{"NameEmpty", TClientField::Nome, 0, 0},
                      CutCase{"NumberEmpty", TClientField::ClienteNo, 0, 0},
                      CutCase{"EMailLongerThanALengthByte", TClientField::EMail, 1000, 100},
                      CutCase{"PhoneLongerThanALengthByte", TClientField::Telefone, 256, 70},
                      CutCase{"ParishShort", TClientField::Freguesia, 7, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientRecordTest, StoresBytesUnchangedIncludingWindows1252AndZero) {
    TClientRecord record;
    record.SetText(TClientField::Nome, "N\xBA");
    EXPECT_EQ(record.bytes[21], 2);
    EXPECT_EQ(record.bytes[22], 'N');
    EXPECT_EQ(record.bytes[23], 0xBA);
    EXPECT_EQ(record.Text(TClientField::Nome), "N\xBA");

    // The explicit length 4 is needed: built from the literal alone, the string would stop at the
    // zero and be just "a".
    const std::string withZero("a\0b\xFF", 4);
    record.SetText(TClientField::Morada, withZero);
    EXPECT_EQ(record.Text(TClientField::Morada), withZero);
}

TEST(ClientRecordTest, ShorterTextClearsTheRestOfTheField) {
    TClientRecord record;
    record.SetText(TClientField::NIF, std::string(70, 'x'));
    record.SetText(TClientField::NIF, "12");
    const std::size_t at = ClientFieldOffset[FieldIndex(TClientField::NIF)];
    EXPECT_EQ(record.Text(TClientField::NIF), "12");
    // Begins after the length byte and "12" and ends before the next field, so 68 bytes that held
    // 'x' must be zero again.
    for (std::size_t i = at + 3; i < at + 71; ++i) {
        ASSERT_EQ(record.bytes[i], 0) << "byte " << i;
    }
}

TEST(ClientRecordTest, SettingOneFieldLeavesTheOthersAlone) {
    TClientRecord record;
    for (auto field : AllFields) {
        record.SetText(field, "field " + std::to_string(FieldIndex(field)));
    }
    // NIB has fields on both sides, so a spill of the 500 characters or of the zero fill would
    // show in a neighbour.
    record.SetText(TClientField::NIB, std::string(500, 'z'));
    for (auto field : AllFields) {
        if (field != TClientField::NIB) {
            EXPECT_EQ(record.Text(field), "field " + std::to_string(FieldIndex(field)));
        }
    }
}

// A foreign file may hold a length byte larger than its field; it reads as the capacity and
// never reaches into the next field.
TEST(ClientRecordTest, OverlongLengthByteReadsAsTheCapacity) {
    for (auto field : AllFields) {
        const std::size_t i = FieldIndex(field);
        SCOPED_TRACE("field " + std::to_string(i));
        // For ClienteNo, with capacity 20, these are 21 and 255: one past the capacity and the
        // largest value a byte can hold.
        for (unsigned lengthByte : {unsigned(ClientFieldCapacity[i]) + 1, 255u}) {
            TClientRecord record;
            record.bytes.fill('n');  // what the next field (and everything else) holds
            const std::size_t at = ClientFieldOffset[i];
            for (std::size_t k = 1; k <= ClientFieldCapacity[i]; ++k) {
                record.bytes[at + k] = 'f';
            }
            // Set last because fill also wrote over the length byte. For EMail, the last field,
            // following a length of 101 would read past the end of the record.
            record.bytes[at] = static_cast<unsigned char>(lengthByte);
            EXPECT_EQ(record.Text(field), std::string(ClientFieldCapacity[i], 'f'));
        }
    }
}

}  // namespace
