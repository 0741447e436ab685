#include "ClientRecord.h"

#include <algorithm>
#include <cstring>

std::string TClientRecord::Text(TClientField field) const {
    return std::string(TextView(field));
}

void TClientRecord::SetText(TClientField field, std::string_view text) {
    const std::size_t i = FieldIndex(field);
    unsigned char* at = bytes.data() + ClientFieldOffset[i];
    const std::size_t length = std::min({text.size(), ShortTextMaxLength, ClientFieldCapacity[i]});
    at[0] = static_cast<unsigned char>(length);
    if (length > 0) {
        // An empty view may carry no data pointer at all, which memcpy must not be given.
        std::memcpy(at + 1, text.data(), length);
    }
    std::memset(at + 1 + length, 0, ClientFieldCapacity[i] - length);
}

bool IsErased(const TClientRecord& record) {
    static constexpr TClientRecord Erased{};
    return record == Erased;
}
