/*
 * Feeds XML to expat piece by piece and passes its elements and text to a handler, turning
 * whatever goes wrong into one exception from Parse. TXmlPart reads a zip entry into a buffer and
 * hands each piece to its TXmlParser, whose static callbacks check the limits before calling the
 * handler. The callbacks and Parse share failure_ and stopped_, which tell an error from a stop
 * the handler wanted.
 */
#include "Xml.h"

#include <expat.h>

#include <cstring>

#include "CliText.h"
#include "ExchangeLimits.h"

namespace {

constexpr std::size_t PieceBytes = 1 << 16;
// Names in a namespace reach the handler as URI|local; an attribute without a prefix comes as its
// bare name.
constexpr char NamespaceSeparator = '|';

}  // namespace

// The array alternates names and values up to a null. The result points into expat's memory, so
// copy it to keep it after the Start call.
const char* XmlAttribute(const char** attributes, const char* name) {
    for (const char** at = attributes; *at != nullptr; at += 2) {
        if (std::strcmp(*at, name) == 0) {
            return at[1];
        }
    }
    return nullptr;
}

TXmlParser::TXmlParser(TXmlHandler& handler, TRefuse refuse)
    : handler_(handler),
      refuse_(std::move(refuse)),
      parser_(XML_ParserCreateNS(nullptr, NamespaceSeparator)) {
    if (parser_ == nullptr) {
        throw std::bad_alloc();
    }
    // expat keeps this address for its callbacks, so the parser must stay where it was built.
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &TXmlParser::OnStart, &TXmlParser::OnEnd);
    XML_SetCharacterDataHandler(parser_, &TXmlParser::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &TXmlParser::OnDoctype);
    XML_SetXmlDeclHandler(parser_, &TXmlParser::OnDeclaration);
}

TXmlParser::~TXmlParser() {
    XML_ParserFree(parser_);
}

// The first failure wins. XML_FALSE makes the stop final, not a pause that could be resumed.
void TXmlParser::Fail(std::exception_ptr failure) {
    if (!failure_) {
        failure_ = failure;
    }
    XML_StopParser(parser_, XML_FALSE);
}

void TXmlParser::Stop() {
    if (!stopped_ && !failure_) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

std::int64_t TXmlParser::ByteIndex() const {
    return std::int64_t(XML_GetCurrentByteIndex(parser_));
}

int TXmlParser::ByteCount() const {
    return XML_GetCurrentByteCount(parser_);
}

// Exceptions never pass through expat's frames: a handler's is kept, the parser stopped, and
// the exception raised again once XML_Parse has returned. expat may still report what it had
// read (the end of an element whose start failed): after a failure or a stop nothing more
// reaches the handler.
void TXmlParser::OnStart(void* self, const char* name, const char** attributes) {
    auto& parser = *static_cast<TXmlParser*>(self);
    if (parser.failure_ || parser.stopped_) {
        return;
    }
    try {
        // The root has depth 1, so an element at exactly MaxXmlDepth still passes.
        if (++parser.depth_ > MaxXmlDepth) {
            parser.refuse_(Tr("its elements nest deeper than %1", MaxXmlDepth));
        }
        int count = 0;
        for (const char** at = attributes; *at != nullptr; at += 2) {
            if (++count > MaxXmlAttributes) {
                parser.refuse_(Tr("an element has more than %1 attributes", MaxXmlAttributes));
            }
        }
        parser.handler_.Start(name, attributes);
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void TXmlParser::OnEnd(void* self, const char* name) {
    auto& parser = *static_cast<TXmlParser*>(self);
    if (parser.failure_ || parser.stopped_) {
        return;
    }
    try {
        --parser.depth_;
        parser.handler_.End(name);
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void TXmlParser::OnText(void* self, const char* text, int length) {
    auto& parser = *static_cast<TXmlParser*>(self);
    if (parser.failure_ || parser.stopped_) {
        return;
    }
    try {
        // One run of text may come in several calls, so a handler must join them.
        parser.handler_.Text(std::string_view(text, std::size_t(length)));
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void TXmlParser::OnDoctype(void* self, const char*, const char*, const char*, int) {
    auto& parser = *static_cast<TXmlParser*>(self);
    if (parser.failure_ || parser.stopped_) {
        return;
    }
    try {
        // Refused as the declaration opens, before any entity it defines could be expanded.
        parser.refuse_(Tr("it has a document type declaration"));
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void TXmlParser::OnDeclaration(void* self, const char*, const char* encoding, int) {
    auto& parser = *static_cast<TXmlParser*>(self);
    if (encoding != nullptr) {
        parser.encoding_ = encoding;
    }
}

void TXmlParser::Parse(const char* bytes, std::size_t size, bool last) {
    if (stopped_) {
        return;
    }
    const XML_Status status = XML_Parse(parser_, bytes, int(size), last);
    // Checked before status, because stopping the parser also makes XML_Parse report an error; a
    // wanted stop is likewise no malformed XML.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (status != XML_STATUS_OK && !stopped_) {
        refuse_(Tr("it is not well-formed XML (%1, line %2)",
                   XML_ErrorString(XML_GetErrorCode(parser_)),
                   std::int64_t(XML_GetCurrentLineNumber(parser_))));
    }
}

TXmlPart::TXmlPart(const TZipReader& zip, const std::string& name, TXmlHandler& handler)
    : zip_(zip),
      name_(name),
      entry_(zip.Open(name)),
      parser_(handler, [this](const std::string& why) { Refuse(why); }),
      buffer_(new char[PieceBytes]) {}

void TXmlPart::Refuse(const std::string& why) const {
    zip_.Refuse(name_ + ": " + why);
}

// Returns true while there may be more. The empty read at the end is still parsed, as last, so
// that expat notices a document cut short: reads of 65536, 34464 and 0 bytes give true, true,
// false.
bool TXmlPart::Step() {
    if (done_) {
        return false;
    }
    const std::size_t got = entry_->Read(buffer_.get(), PieceBytes);
    done_ = got == 0;
    parser_.Parse(buffer_.get(), got, done_);
    return !done_;
}
