#include "ClientOrder.h"

#include <malloc.h>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <thread>

#include "AnsiText.h"

namespace {

constexpr unsigned MaxDefaultThreads = 8;
// A thread's share of a sort is at least this many rows; fewer are sorted on one thread.
constexpr std::size_t MinRowsPerThread = 16384;
// Rows whose collation keys are made at once, unless told otherwise.
constexpr std::size_t KeyedBlockRows = 2'000'000;
// Records per read while a column is read.
constexpr std::size_t ColumnReadRecords = 256;

// What comes before a NIB written as an IBAN, and is no part of its number.
constexpr std::string_view IbanPrefix = "PT50";

QCollator PortugueseCollator() {
    return QCollator(QLocale(QLocale::Portuguese, QLocale::Portugal));
}

unsigned ThreadsFor(std::size_t rows, unsigned threads) {
    if (threads == 0) {
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaxDefaultThreads);
    }
    return static_cast<unsigned>(std::clamp<std::size_t>(rows / MinRowsPerThread, 1, threads));
}

// Runs body(t) for t in [0, count) on count threads (the last on this one) and waits for them.
template <typename TBody>
void OnThreads(unsigned count, const TBody& body) {
    std::vector<std::jthread> threads;
    for (unsigned t = 1; t < count; ++t) {
        threads.emplace_back([&body, t] { body(t); });
    }
    body(0);
}

// How many of the first k items of the merge of a and b come from a, by less (a strict order
// under which no item of a equals one of b).
template <typename TLess>
std::size_t CoRank(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                   std::size_t k, TLess& less) {
    std::size_t low = k > b.size() ? k - b.size() : 0;
    std::size_t high = std::min(k, a.size());
    while (low < high) {
        const std::size_t i = (low + high) / 2;
        const std::size_t j = k - i;
        if (j > 0 && less(a[i], b[j - 1])) {
            low = i + 1;
        } else {
            high = i;
        }
    }
    return low;
}

// Sorts items by less: each of the runs [bounds[k], bounds[k + 1]) (offsets into items) is
// sorted on a thread of its own unless sorted already, then neighbouring runs are merged until
// one is left, each merge cut into pieces so that every round keeps threads threads busy.
// makeLess() gives each thread its comparator.
template <typename TMakeLess>
void SortInRuns(std::span<std::uint32_t> items, std::vector<std::size_t> bounds, bool runsSorted,
                unsigned threads, const TMakeLess& makeLess) {
    if (!runsSorted) {
        OnThreads(static_cast<unsigned>(bounds.size() - 1), [&](unsigned k) {
            std::sort(items.begin() + std::ptrdiff_t(bounds[k]),
                      items.begin() + std::ptrdiff_t(bounds[k + 1]), makeLess());
        });
    }
    if (bounds.size() <= 2) {
        return;
    }
    std::vector<std::uint32_t> buffer(items.size());
    std::span<std::uint32_t> from = items;
    std::span<std::uint32_t> to = buffer;
    while (bounds.size() > 2) {
        const std::size_t runs = bounds.size() - 1;
        const std::size_t pairs = runs / 2;
        const auto pieces = static_cast<unsigned>(std::max<std::size_t>(1, threads / pairs));
        OnThreads(static_cast<unsigned>(pairs * pieces), [&](unsigned task) {
            const std::size_t p = task / pieces;
            const std::size_t piece = task % pieces;
            const std::span<const std::uint32_t> a =
                from.subspan(bounds[2 * p], bounds[2 * p + 1] - bounds[2 * p]);
            const std::span<const std::uint32_t> b =
                from.subspan(bounds[2 * p + 1], bounds[2 * p + 2] - bounds[2 * p + 1]);
            auto less = makeLess();
            const std::size_t total = a.size() + b.size();
            const std::size_t k0 = total * piece / pieces;
            const std::size_t k1 = total * (piece + 1) / pieces;
            const std::size_t i0 = CoRank(a, b, k0, less);
            const std::size_t i1 = CoRank(a, b, k1, less);
            std::merge(a.begin() + std::ptrdiff_t(i0), a.begin() + std::ptrdiff_t(i1),
                       b.begin() + std::ptrdiff_t(k0 - i0), b.begin() + std::ptrdiff_t(k1 - i1),
                       to.begin() + std::ptrdiff_t(bounds[2 * p] + k0), less);
        });
        std::vector<std::size_t> next;
        for (std::size_t k = 0; k + 2 < bounds.size(); k += 2) {
            next.push_back(bounds[k]);
        }
        if (runs % 2 == 1) {
            // The odd run out stays as it is.
            const std::size_t last = bounds[runs - 1];
            std::copy(from.begin() + std::ptrdiff_t(last), from.end(),
                      to.begin() + std::ptrdiff_t(last));
            next.push_back(last);
        }
        next.push_back(items.size());
        std::swap(from, to);
        bounds = std::move(next);
    }
    if (from.data() != items.data()) {
        std::copy(from.begin(), from.end(), items.begin());
    }
}

std::vector<std::size_t> EvenBounds(std::size_t first, std::size_t end, unsigned parts) {
    std::vector<std::size_t> bounds;
    for (unsigned k = 0; k <= parts; ++k) {
        bounds.push_back(first + (end - first) * k / parts);
    }
    return bounds;
}

// The rows' texts where the packed texts hold them, for reading any row's text at once.
struct TRowTexts {
    std::vector<const unsigned char*> at;  // by row: the length byte, then the text

    explicit TRowTexts(const TPackedNames& texts) : at(static_cast<std::size_t>(texts.Count())) {
        std::size_t i = 0;
        texts.FindFrom(0, [&](const unsigned char* bytes, std::size_t) {
            at[i++] = bytes - 1;
            return false;
        });
    }
    std::string_view Text(std::uint32_t row) const {
        const unsigned char* p = at[row];
        return {reinterpret_cast<const char*>(p + 1), p[0]};
    }
};

// The number a text's digits make, as its digits without leading zeros; a NIB's "PT50" is left
// out first.
std::string_view DigitsOf(std::string_view text, std::string& digits) {
    if (text.size() >= IbanPrefix.size()) {
        bool iban = true;
        for (std::size_t i = 0; i < IbanPrefix.size(); ++i) {
            iban = iban && std::toupper(static_cast<unsigned char>(text[i])) == IbanPrefix[i];
        }
        if (iban) {
            text.remove_prefix(IbanPrefix.size());
        }
    }
    digits.clear();
    bool any = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            any = true;
            if (!(digits.empty() && c == '0')) {
                digits += c;
            }
        }
    }
    if (any && digits.empty()) {
        digits.push_back('0');
    }
    return digits;
}

// rows are in file order; each sort keeps it among equal texts.
TRowOrder SortByDigits(TRowOrder rows, const TRowTexts& texts, bool descending, unsigned threads) {
    // Each row's number packed: its count of digits, then the digits.
    std::vector<std::uint64_t> start(rows.size() + 1);
    std::vector<unsigned char> keys;
    std::string digits;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        start[i] = keys.size();
        DigitsOf(texts.Text(rows[i]), digits);
        keys.push_back(static_cast<unsigned char>(digits.size()));
        keys.insert(keys.end(), digits.begin(), digits.end());
    }
    start[rows.size()] = keys.size();
    std::vector<std::uint32_t> items(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = static_cast<std::uint32_t>(i);
    }
    const auto makeLess = [&] {
        return [&](std::uint32_t a, std::uint32_t b) {
            const unsigned char* ka = keys.data() + start[a];
            const unsigned char* kb = keys.data() + start[b];
            int c = int(ka[0]) - int(kb[0]);
            if (c == 0) {
                c = std::memcmp(ka + 1, kb + 1, ka[0]);
            }
            if (c != 0) {
                return descending ? c > 0 : c < 0;
            }
            return a < b;
        };
    };
    const unsigned parts = ThreadsFor(items.size(), threads);
    SortInRuns(items, EvenBounds(0, items.size(), parts), false, parts, makeLess);
    TRowOrder order(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        order[i] = rows[items[i]];
    }
    return order;
}

TRowOrder SortCollated(TRowOrder rows, const TRowTexts& texts, bool descending, unsigned threads,
                       std::size_t keyedBlockRows) {
    std::vector<std::uint32_t> items(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = static_cast<std::uint32_t>(i);
    }
    const auto decided = [&](int c, std::uint32_t a, std::uint32_t b) {
        return c != 0 ? (descending ? c > 0 : c < 0) : a < b;
    };
    // Block by block: each row's collation key made once, then compared as bytes.
    std::vector<std::size_t> blocks = {0};
    for (std::size_t first = 0; first < items.size(); first += keyedBlockRows) {
        const std::size_t end = std::min(items.size(), first + keyedBlockRows);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(end - first);
        const unsigned parts = ThreadsFor(end - first, threads);
        const std::vector<std::size_t> bounds = EvenBounds(first, end, parts);
        const std::span<std::uint32_t> block(items.data() + first, end - first);
        std::vector<std::vector<QCollatorSortKey>> made(parts);
        OnThreads(parts, [&](unsigned k) {
            const QCollator collator = PortugueseCollator();
            made[k].reserve(bounds[k + 1] - bounds[k]);
            for (std::size_t i = bounds[k]; i < bounds[k + 1]; ++i) {
                made[k].push_back(collator.sortKey(FromAnsi(texts.Text(rows[i]))));
            }
        });
        for (std::vector<QCollatorSortKey>& part : made) {
            std::move(part.begin(), part.end(), std::back_inserter(keys));
            part = {};
        }
        SortInRuns(block, EvenBounds(0, end - first, parts), false, parts, [&] {
            return [&](std::uint32_t a, std::uint32_t b) {
                return decided(keys[a - first].compare(keys[b - first]), a, b);
            };
        });
        blocks.push_back(end);
    }
    if (blocks.size() > 2) {
        SortInRuns(items, blocks, true, ThreadsFor(items.size(), threads), [&] {
            return [&, collator = PortugueseCollator()](std::uint32_t a, std::uint32_t b) {
                return decided(
                    collator.compare(FromAnsi(texts.Text(rows[a])), FromAnsi(texts.Text(rows[b]))),
                    a, b);
            };
        });
    }
    TRowOrder order(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        order[i] = rows[items[i]];
    }
    return order;
}

// Whether the sanitizer's allocator serves every allocation (the sanitizer build).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerAllocator = true;
#else
constexpr bool SanitizerAllocator = false;
#endif
#else
constexpr bool SanitizerAllocator = false;
#endif

// What is left free at the top of the program's own heap goes back to the system too. Under the
// sanitizer's allocator the C library's heap holds nothing, and is set up by the first trim:
// two sorts ending at once would trim it while it is being set up.
void GiveBackFreedMemory() {
    if constexpr (!SanitizerAllocator) {
        ::malloc_trim(0);
    }
}

}  // namespace

void GiveFreedMemoryBackAtOnce() {
    ::mallopt(M_MXFAST, 0);
}

TSortKey SortKeyOf(TClientField field) {
    switch (field) {
        case TClientField::ClienteNo:
        case TClientField::NIB:
        case TClientField::NIF:
            return TSortKey::Digits;
        default:
            return TSortKey::Collated;
    }
}

int CompareSortTexts(std::string_view a, std::string_view b, TSortKey key) {
    if (key == TSortKey::Collated) {
        return PortugueseCollator().compare(FromAnsi(a), FromAnsi(b));
    }
    std::string digitsA;
    std::string digitsB;
    DigitsOf(a, digitsA);
    DigitsOf(b, digitsB);
    if (digitsA.size() != digitsB.size()) {
        return digitsA.size() < digitsB.size() ? -1 : 1;
    }
    return digitsA.compare(digitsB);
}

TPackedNames ReadColumn(const TClientFile& file, TRecordPosition count, TClientField field) {
    // Parts of the file read on threads of their own, each a whole number of marks long so that
    // they join without copying.
    const unsigned parts =
        ThreadsFor(static_cast<std::size_t>(std::max<TRecordPosition>(count, 0)), 0);
    constexpr auto Mark = static_cast<TRecordPosition>(TPackedNames::MarkEvery);
    std::vector<TRecordPosition> bounds;
    for (unsigned k = 0; k < parts; ++k) {
        bounds.push_back(count * k / parts / Mark * Mark);
    }
    bounds.push_back(count);
    std::vector<TPackedNames> read(parts);
    std::vector<bool> whole(parts, true);
    std::vector<std::exception_ptr> failures(parts);
    OnThreads(parts, [&](unsigned k) {
        try {
            std::vector<TClientRecord> run(ColumnReadRecords);
            for (TRecordPosition at = bounds[k]; at < bounds[k + 1];) {
                const auto wanted = static_cast<std::size_t>(
                    std::min<TRecordPosition>(bounds[k + 1] - at, ColumnReadRecords));
                const std::size_t got = file.ReadRecordsAt(at, std::span(run.data(), wanted));
                for (std::size_t i = 0; i < got; ++i) {
                    read[k].Add(run[i].TextView(field));
                }
                if (got < wanted) {
                    whole[k] = false;  // the file is shorter now: its records end here
                    break;
                }
                at += static_cast<TRecordPosition>(got);
            }
        } catch (...) {
            failures[k] = std::current_exception();
        }
    });
    TPackedNames texts;
    for (unsigned k = 0; k < parts; ++k) {
        if (failures[k]) {
            std::rethrow_exception(failures[k]);
        }
        texts.Append(std::move(read[k]));
        if (!whole[k]) {
            break;
        }
    }
    return texts;
}

TRowOrder SortRows(TRowOrder rows, const TPackedNames& texts, TSortKey key,
                   TSortDirection direction, TSortTuning tuning) {
    if (direction == TSortDirection::FileOrder || rows.size() < 2) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Rows in file order first: rows with equal texts then keep it by their place in rows.
    if (!std::is_sorted(rows.begin(), rows.end())) {
        std::sort(rows.begin(), rows.end());
    }
    const bool descending = direction == TSortDirection::Descending;
    TRowOrder order;
    {
        const TRowTexts rowTexts(texts);
        order =
            key == TSortKey::Digits
                ? SortByDigits(std::move(rows), rowTexts, descending, tuning.threads)
                : SortCollated(std::move(rows), rowTexts, descending, tuning.threads,
                               tuning.keyedBlockRows != 0 ? tuning.keyedBlockRows : KeyedBlockRows);
    }
    GiveBackFreedMemory();
    return order;
}

TRowOrder SortAllRows(const TPackedNames& texts, TSortKey key, TSortDirection direction,
                      TSortTuning tuning) {
    TRowOrder rows(static_cast<std::size_t>(texts.Count()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<std::uint32_t>(i);
    }
    return SortRows(std::move(rows), texts, key, direction, tuning);
}
