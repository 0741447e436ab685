#pragma once
// A large XML part of a zip, the children of one element of it (a sheet's rows in <sheetData>,
// a workbook's shared strings in <sst>), parsed in pieces on several threads, each piece a run of
// whole children. The part is untrusted, so a piece is taken only where it is certain to give what
// the plain parse from the start gives; anywhere else the split gives up and the caller parses the
// whole part the plain way (TXmlPart), which then says what is wrong.
//
// How a piece is cut and checked:
//   - The prefix is the part from its first byte to the end of the start tag of the element
//     whose children are split (the container), found by a parse of its own. The split is tried
//     only for a part in UTF-8 (no zero byte in the prefix, no other encoding declared), where a
//     "<" byte is always the character "<", never a byte inside another character.
//   - A piece is cut just before "<" and the child's name (with the container's prefix), after
//     about pieceBytes. That guess is never trusted: each piece is parsed by an expat parser of
//     its own fed the whole prefix first, so it sees the same XML declaration, namespace
//     declarations and open elements as the plain parse at the container's start, then the
//     piece, then a probe, the start tag "<malvorin-probe/>".
//   - A piece (but the last) is taken only when its parse raised nothing (no error, no
//     handler's refusal, no limit passed), the container stayed open, and the probe was
//     reported as a start tag at the depth of the container's children, at the very byte where
//     the piece ends. Then the piece ended outside any tag, comment, CDATA section, processing
//     instruction and attribute value, in the container's own content with only its and its
//     ancestors' namespace declarations in scope, which is where the plain parse stands when it
//     reaches the next piece's first byte: that piece's parse, from the same prefix, is the
//     plain parse's. The last piece runs to the part's end and is taken when it parsed whole.
//   - Anything else (a piece not taken, no cut within pieceBytes plus MaxPieceOverrun, a read
//     error of the entry, a prefix too long or in another encoding) gives up, after the pieces
//     before it.
// Pieces are handed on in order. A handler of a piece only gathers; where what it gathers
// depends on the pieces before it (a sheet's row numbers), the caller checks that it follows on
// from them, and gives up otherwise.
//
// The split reads the zip on a thread of its own: nothing else may read the zip until it has
// been destroyed.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Xml.h"
#include "Zip.h"

struct TXmlSplit {
    // The container: the element at depth (1 is the root) whose name ("namespace|local") this
    // says is it.
    int depth = 0;
    std::function<bool(std::string_view name)> isContainer;
    // The local name of the children a piece starts with ("row").
    std::string child;
};

class TSplitXmlPart {
  public:
    // The handler of a piece; first: the piece is the first, which starts with the container.
    using TMakeHandler = std::function<std::unique_ptr<TXmlHandler>(bool first)>;
    // Starts reading part name of zip on threads of their own: pieces of about pieceBytes,
    // parsed by up to workers threads, each into a handler made by make. At most workers + 2
    // pieces are cut and not yet handed on.
    TSplitXmlPart(const TZipReader& zip, const std::string& name, TXmlSplit split,
                  std::size_t pieceBytes, unsigned workers, TMakeHandler make);
    // Stops the threads and waits for them.
    ~TSplitXmlPart();
    TSplitXmlPart(const TSplitXmlPart&) = delete;
    TSplitXmlPart& operator=(const TSplitXmlPart&) = delete;

    enum class TNext {
        Piece,   // handler has seen the next piece
        End,     // the last piece has been handed on
        GiveUp,  // no piece is taken from here on: parse the whole part the plain way
    };
    TNext Next(std::unique_ptr<TXmlHandler>& handler);

    // The threads a split uses on this machine (the processors this program may run on, at most
    // a few), beside the caller's and the one that reads the zip.
    static unsigned Workers();

  private:
    struct TState;
    std::unique_ptr<TState> state_;
};
