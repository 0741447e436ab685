#include "Xml.h"

#include <expat.h>

#include <cstring>

#include "CliText.h"
#include "ExchangeLimits.h"

namespace {

constexpr std::size_t PieceBytes = 1 << 16;
constexpr char NamespaceSeparator = '|';

}  // namespace

const char* XmlAttribute(const char** attributes, const char* name) {
    for (const char** at = attributes; *at != nullptr; at += 2) {
        if (std::strcmp(*at, name) == 0) {
            return at[1];
        }
    }
    return nullptr;
}

TXmlPart::TXmlPart(const TZipReader& zip, const std::string& name, TXmlHandler& handler)
    : zip_(zip),
      name_(name),
      entry_(zip.Open(name)),
      handler_(handler),
      parser_(XML_ParserCreateNS(nullptr, NamespaceSeparator)),
      buffer_(new char[PieceBytes]) {
    if (parser_ == nullptr) {
        throw std::bad_alloc();
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &TXmlPart::OnStart, &TXmlPart::OnEnd);
    XML_SetCharacterDataHandler(parser_, &TXmlPart::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &TXmlPart::OnDoctype);
}

TXmlPart::~TXmlPart() {
    XML_ParserFree(parser_);
}

void TXmlPart::Refuse(const std::string& why) const {
    zip_.Refuse(name_ + ": " + why);
}

void TXmlPart::Stop(std::exception_ptr failure) {
    if (!failure_) {
        failure_ = failure;
    }
    XML_StopParser(parser_, XML_FALSE);
}

// Exceptions never pass through expat's frames: a handler's is kept, the parser stopped, and
// the exception raised again once XML_Parse has returned. expat may still report what it had
// read (the end of an element whose start failed): after a failure nothing more reaches the
// handler.
void TXmlPart::OnStart(void* self, const char* name, const char** attributes) {
    auto& part = *static_cast<TXmlPart*>(self);
    if (part.failure_) {
        return;
    }
    try {
        if (++part.depth_ > MaxXmlDepth) {
            part.Refuse(Tr("its elements nest deeper than %1", MaxXmlDepth));
        }
        int count = 0;
        for (const char** at = attributes; *at != nullptr; at += 2) {
            if (++count > MaxXmlAttributes) {
                part.Refuse(Tr("an element has more than %1 attributes", MaxXmlAttributes));
            }
        }
        part.handler_.Start(name, attributes);
    } catch (...) {
        part.Stop(std::current_exception());
    }
}

void TXmlPart::OnEnd(void* self, const char* name) {
    auto& part = *static_cast<TXmlPart*>(self);
    if (part.failure_) {
        return;
    }
    try {
        --part.depth_;
        part.handler_.End(name);
    } catch (...) {
        part.Stop(std::current_exception());
    }
}

void TXmlPart::OnText(void* self, const char* text, int length) {
    auto& part = *static_cast<TXmlPart*>(self);
    if (part.failure_) {
        return;
    }
    try {
        part.handler_.Text(std::string_view(text, std::size_t(length)));
    } catch (...) {
        part.Stop(std::current_exception());
    }
}

void TXmlPart::OnDoctype(void* self, const char*, const char*, const char*, int) {
    auto& part = *static_cast<TXmlPart*>(self);
    if (part.failure_) {
        return;
    }
    try {
        part.Refuse(Tr("it has a document type declaration"));
    } catch (...) {
        part.Stop(std::current_exception());
    }
}

bool TXmlPart::Step() {
    if (done_) {
        return false;
    }
    const std::size_t got = entry_->Read(buffer_.get(), PieceBytes);
    done_ = got == 0;
    const XML_Status status = XML_Parse(parser_, buffer_.get(), int(got), done_);
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (status != XML_STATUS_OK) {
        Refuse(Tr("it is not well-formed XML (%1, line %2)",
                  XML_ErrorString(XML_GetErrorCode(parser_)),
                  std::int64_t(XML_GetCurrentLineNumber(parser_))));
    }
    return !done_;
}
