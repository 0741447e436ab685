/*
 * Parses one large XML part on several threads and gives the caller the pieces' handlers in
 * document order. One thread runs Cut, which finds the prefix, then cuts the unpacked bytes before
 * a child's start tag and queues the pieces. Workers parse each piece after the prefix and mark it
 * taken or not; Next waits for the oldest one and passes its handler on. One mutex guards the
 * queues and flags, and one condition variable announces their changes. A failure to cut or parse
 * ends in TNext::GiveUp, not in an exception.
 */
#include "XmlSplit.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The prefix longest taken: a sheet's start tags and what comes before its rows (its columns'
// widths, its panes) are a few kilobytes. Each piece parses it again, so a longer one would
// cost more than the split saves.
constexpr std::size_t MaxPrefixBytes = 1 << 14;
// How far past its size a piece may run before a cut is found.
constexpr std::size_t MaxPieceOverrun = 4 << 20;
// The bytes read from the entry at once.
constexpr std::size_t ReadBytes = 1 << 16;
// The threads a split uses at most.
constexpr unsigned MaxWorkers = 6;

// One whole token, closed in itself. TPieceWatch knows it by the byte it starts at, not by its
// name, so an element of this name inside the part is handed on like others.
constexpr std::string_view Probe = "<malvorin-probe/>";

// Why a piece is not taken; never leaves this file.
struct TNotTaken {};

void NotTaken(const std::string&) {
    throw TNotTaken();
}

// Finds the end of the container's start tag: the parser stops there.
class TPrefixFinder : public TXmlHandler {
  public:
    explicit TPrefixFinder(const TXmlSplit& split) : split_(split) {}
    void Start(std::string_view name, const char**) override {
        if (parser->Depth() == split_.depth && split_.isContainer(name)) {
            // Byte positions count from the part's first byte, as FindPrefix's read buffer does,
            // so they index it directly. "<sheetData>" at byte 200 gives tagEnd 211, the first
            // byte after its ">".
            tagStart = parser->ByteIndex();
            tagEnd = tagStart + parser->ByteCount();
            parser->Stop();
        }
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}

    TXmlParser* parser = nullptr;
    std::int64_t tagStart = -1;
    std::int64_t tagEnd = -1;

  private:
    const TXmlSplit& split_;
};

// Hands a piece's elements on to its handler, and watches for the container's end and for the
// probe at the piece's end.
class TPieceWatch : public TXmlHandler {
  public:
    TPieceWatch(TXmlHandler& handler, int depth, std::int64_t probeAt)
        : handler_(handler), depth_(depth), probeAt_(probeAt) {}
    void Start(std::string_view name, const char** attributes) override {
        // If the cut fell inside a comment or a CDATA section, the probe's bytes are read as text
        // there and no start tag is reported at this byte, so probeSeen stays false.
        if (parser->ByteIndex() == probeAt_) {
            // An element opened beside the container after its end would put the probe at the
            // right depth too, so closed is asked as well.
            probeSeen = inPiece && !closed && parser->Depth() == depth_ + 1;
            parser->Stop();
            return;
        }
        handler_.Start(name, attributes);
    }
    void End(std::string_view name) override {
        // In End the depth is the parent's: with the container at depth 2, a row's end gives 2 and
        // the container's own end gives 1. Siblings before the container also end at 1, which is
        // why this counts only once inPiece is set, after the prefix.
        if (inPiece && parser->Depth() < depth_) {
            closed = true;
        }
        handler_.End(name);
    }
    void Text(std::string_view text) override { handler_.Text(text); }

    TXmlParser* parser = nullptr;
    bool inPiece = false;
    bool closed = false;
    bool probeSeen = false;

  private:
    TXmlHandler& handler_;
    int depth_;
    std::int64_t probeAt_;
};

bool IsUtf8Name(std::string_view encoding) {
    std::string lower(encoding);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower == "utf-8" || lower == "utf8";
}

bool IsNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

}  // namespace

// What the threads share. The cutting thread writes prefix and childTag before it queues its first
// piece and not after, so workers read them without the mutex. A piece's bytes and handler belong
// to the worker that took it until it sets status under the mutex.
struct TSplitXmlPart::TState {
    struct TPiece {
        enum class TStatus { Waiting, Taken, NotTaken };
        std::string bytes;
        bool first = false;
        bool last = false;
        TStatus status = TStatus::Waiting;
        std::unique_ptr<TXmlHandler> handler;
    };

    TState(const TZipReader& zip, const std::string& name, TXmlSplit split, std::size_t pieceBytes,
           unsigned workers, TMakeHandler make)
        : zip(zip),
          name(name),
          split(std::move(split)),
          pieceBytes(std::max<std::size_t>(pieceBytes, 1)),
          workers(std::max(workers, 1u)),
          make(std::move(make)) {}

    // On the thread that reads: finds the prefix, then cuts the pieces.
    void Cut();
    // Reads the prefix into prefix_, and what follows it into rest; false when the split is not
    // tried.
    bool FindPrefix(TZipReader::TEntry& entry, std::string& rest);
    // Where a piece of pending may end (the start of a child at or after pieceBytes), or npos.
    std::size_t FindCut(const std::string& pending) const;
    // Queues a piece; false when the split is stopping.
    bool Hand(std::string bytes, bool last);
    // On a worker's thread: parses pieces as they come.
    void Work();
    bool Parse(TPiece& piece) const;

    const TZipReader& zip;
    const std::string name;
    const TXmlSplit split;
    // At least 1: FindCut searches from this byte on, so the child that starts pending is not
    // found again and no cut leaves an empty piece.
    const std::size_t pieceBytes;
    const unsigned workers;
    const TMakeHandler make;
    std::string prefix;
    std::string childTag;  // "<row", or "<x:row" where the container is "x:sheetData"

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<TPiece>> pieces;  // cut, in order, not yet handed on
    std::deque<std::shared_ptr<TPiece>> work;    // cut, not yet parsed
    bool cutting = true;
    bool cutFirst = false;
    bool lastHanded = false;
    bool gaveUp = false;
    bool stopping = false;
    std::vector<std::thread> threads;
};

bool TSplitXmlPart::TState::FindPrefix(TZipReader::TEntry& entry, std::string& rest) {
    TPrefixFinder finder(split);
    TXmlParser parser(finder, NotTaken);
    finder.parser = &parser;
    std::string read;
    std::unique_ptr<char[]> buffer(new char[ReadBytes]);
    while (finder.tagEnd < 0) {
        // Checked before each read, and the tag's end again below, since one read of 65536 bytes
        // may bring a container that lies past the 16384 allowed.
        if (read.size() > MaxPrefixBytes) {
            return false;
        }
        const std::size_t got = entry.Read(buffer.get(), ReadBytes);
        if (got == 0) {
            return false;
        }
        read.append(buffer.get(), got);
        parser.Parse(buffer.get(), got, false);
    }
    const std::size_t end = std::size_t(finder.tagEnd);
    if (end > read.size() || end > MaxPrefixBytes || std::memchr(read.data(), 0, end) != nullptr ||
        (parser.DeclaredEncoding() && !IsUtf8Name(*parser.DeclaredEncoding()))) {
        return false;
    }
    // The container's qualified name, as the start tag spells it.
    const std::string_view tag =
        std::string_view(read).substr(std::size_t(finder.tagStart), end - finder.tagStart);
    if (tag.size() < 2 || tag[0] != '<' || tag.substr(tag.size() - 2) == "/>") {
        return false;
    }
    std::size_t nameEnd = 1;
    while (nameEnd < tag.size() && !IsNameEnd(tag[nameEnd])) {
        ++nameEnd;
    }
    const std::string_view qualified = tag.substr(1, nameEnd - 1);
    const std::size_t colon = qualified.find(':');
    childTag = "<" +
               std::string(colon == std::string_view::npos ? std::string_view()
                                                           : qualified.substr(0, colon + 1)) +
               split.child;
    prefix = read.substr(0, end);
    rest = read.substr(end);
    return true;
}

std::size_t TSplitXmlPart::TState::FindCut(const std::string& pending) const {
    std::size_t at = pieceBytes;
    for (;;) {
        at = pending.find(childTag, at);
        // The byte after the name must be there to be judged, so a match at the very end of
        // pending waits for more bytes; the next call finds it again.
        if (at == std::string::npos || at + childTag.size() >= pending.size()) {
            return std::string::npos;
        }
        if (IsNameEnd(pending[at + childTag.size()])) {
            return at;
        }
        ++at;
    }
}

bool TSplitXmlPart::TState::Hand(std::string bytes, bool last) {
    auto piece = std::make_shared<TPiece>();
    piece->bytes = std::move(bytes);
    piece->last = last;
    std::unique_lock<std::mutex> lock(mutex);
    // Pieces parsed but not yet fetched by Next count too, so a slow caller halts the reading and
    // memory stays bounded: 4 workers give at most 6 pieces.
    changed.wait(lock, [this] { return pieces.size() < workers + 2 || stopping; });
    if (stopping) {
        return false;
    }
    piece->first = !cutFirst;
    cutFirst = true;
    pieces.push_back(piece);
    work.push_back(piece);
    changed.notify_all();
    return true;
}

void TSplitXmlPart::TState::Cut() {
    try {
        const std::unique_ptr<TZipReader::TEntry> entry = zip.Open(name);
        std::string pending;
        if (FindPrefix(*entry, pending)) {
            std::unique_ptr<char[]> buffer(new char[ReadBytes]);
            bool atEnd = false;
            for (;;) {
                const std::size_t cut = FindCut(pending);
                if (cut != std::string::npos) {
                    if (!Hand(pending.substr(0, cut), false)) {
                        break;
                    }
                    pending.erase(0, cut);
                } else if (atEnd) {
                    // Only this piece is marked last. When the loop is left another way, no piece
                    // carries the mark, and Next gives up once the queued ones are handed on.
                    Hand(std::move(pending), true);
                    break;
                } else if (pending.size() > pieceBytes + MaxPieceOverrun) {
                    break;
                } else {
                    const std::size_t got = entry->Read(buffer.get(), ReadBytes);
                    atEnd = got == 0;
                    pending.append(buffer.get(), got);
                }
            }
        }
    } catch (...) {
        // A read error or a prefix that is no XML: the plain parse says which.
    }
    // Reached after an exception too; without it Next could wait for ever on an empty queue.
    const std::lock_guard<std::mutex> lock(mutex);
    cutting = false;
    changed.notify_all();
}

bool TSplitXmlPart::TState::Parse(TPiece& piece) const {
    std::unique_ptr<TXmlHandler> handler;
    try {
        // Called on worker threads, at times several at once, so what make captures must bear
        // that. The handler is given the prefix's elements too, for later pieces as well as the
        // first.
        handler = make(piece.first);
        // Where the probe will start, counted as the parser counts: a prefix of 900 bytes and a
        // piece of 5000 put it at 5900. The last piece gets no probe, so no start tag matches.
        TPieceWatch watch(*handler, split.depth, std::int64_t(prefix.size() + piece.bytes.size()));
        TXmlParser parser(watch, NotTaken);
        watch.parser = &parser;
        parser.Parse(prefix.data(), prefix.size(), false);
        if (parser.Depth() != split.depth) {
            return false;
        }
        watch.inPiece = true;
        parser.Parse(piece.bytes.data(), piece.bytes.size(), piece.last);
        if (!piece.last) {
            parser.Parse(Probe.data(), Probe.size(), false);
            if (!watch.probeSeen) {
                return false;
            }
        }
    } catch (...) {
        return false;
    }
    piece.handler = std::move(handler);
    return true;
}

void TSplitXmlPart::TState::Work() {
    for (;;) {
        std::shared_ptr<TPiece> piece;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !work.empty() || stopping; });
            if (stopping) {
                return;
            }
            piece = work.front();
            work.pop_front();
        }
        const bool taken = Parse(*piece);
        piece->bytes = std::string();
        const std::lock_guard<std::mutex> lock(mutex);
        piece->status = taken ? TPiece::TStatus::Taken : TPiece::TStatus::NotTaken;
        changed.notify_all();
    }
}

TSplitXmlPart::TSplitXmlPart(const TZipReader& zip, const std::string& name, TXmlSplit split,
                             std::size_t pieceBytes, unsigned workers, TMakeHandler make)
    : state_(std::make_unique<TState>(zip, name, std::move(split), pieceBytes, workers,
                                      std::move(make))) {
    TState& state = *state_;
    try {
        state.threads.emplace_back([&state] { state.Cut(); });
        for (unsigned i = 0; i < state.workers; ++i) {
            state.threads.emplace_back([&state] { state.Work(); });
        }
    } catch (...) {
        {
            // When a thread cannot be started, those already running are joined before the
            // exception goes on: the destructor does not run for a constructor that raises, and
            // destroying a joinable std::thread ends the program.
            const std::lock_guard<std::mutex> lock(state.mutex);
            state.stopping = true;
        }
        state.changed.notify_all();
        for (std::thread& thread : state.threads) {
            thread.join();
        }
        throw;
    }
}

TSplitXmlPart::~TSplitXmlPart() {
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    for (std::thread& thread : state_->threads) {
        thread.join();
    }
}

// Blocks while the oldest piece is unparsed, even when later ones are ready. End and GiveUp leave
// handler as it was, and further calls give the same answer.
TSplitXmlPart::TNext TSplitXmlPart::Next(std::unique_ptr<TXmlHandler>& handler) {
    TState& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.gaveUp) {
        return TNext::GiveUp;
    }
    if (state.lastHanded) {
        return TNext::End;
    }
    state.changed.wait(lock, [&state] {
        return state.pieces.empty()
                   ? !state.cutting
                   : state.pieces.front()->status != TState::TPiece::TStatus::Waiting;
    });
    // An empty queue here means that the cutting ended without a last piece.
    if (state.pieces.empty() || state.pieces.front()->status == TState::TPiece::TStatus::NotTaken) {
        state.gaveUp = true;
        state.stopping = true;
        state.changed.notify_all();
        return TNext::GiveUp;
    }
    const std::shared_ptr<TState::TPiece> piece = state.pieces.front();
    state.pieces.pop_front();
    state.changed.notify_all();
    handler = std::move(piece->handler);
    state.lastHanded = piece->last;
    return TNext::Piece;
}

// Asks for the affinity mask first, since the program may be allowed fewer processors than the
// machine has. 16 processors give 6, and when neither call yields a number the answer is 1.
unsigned TSplitXmlPart::Workers() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int processors = 0;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        processors = CPU_COUNT(&set);
    }
    if (processors <= 0) {
        processors = int(std::thread::hardware_concurrency());
    }
    return std::clamp(unsigned(std::max(processors, 1)), 1u, MaxWorkers);
}
