#pragma once
// The XML parts of a zip container read with expat, a piece at a time, the parts taken as
// untrusted: a document type declaration (no workbook has one; entity tricks need one), more
// than MaxXmlAttributes attributes on one element, nesting deeper than MaxXmlDepth and
// anything that is not well-formed XML are refused with TFormatError, and the part is read to
// its very end, so a damaged entry is never taken for a sound one.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Zip.h"

typedef struct XML_ParserStruct* XML_Parser;

// What a part's elements are given to. Names are "namespace|local", or "local" for a name in
// no namespace; attributes come as expat gives them: name, value, ..., then nullptr. Text comes
// in pieces as it is read (character references and entities already replaced).
class TXmlHandler {
  public:
    virtual ~TXmlHandler() = default;
    virtual void Start(std::string_view name, const char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;
};

// The value of the attribute called name, or nullptr.
const char* XmlAttribute(const char** attributes, const char* name);

// One expat parser with the checks above, fed bytes by its owner; refuse is called with why a
// document is refused, and must raise.
class TXmlParser {
  public:
    using TRefuse = std::function<void(const std::string& why)>;
    TXmlParser(TXmlHandler& handler, TRefuse refuse);
    ~TXmlParser();
    TXmlParser(const TXmlParser&) = delete;
    TXmlParser& operator=(const TXmlParser&) = delete;

    // Parses the next bytes of the document, handing its elements to the handler; last: they
    // are its end. A handler's exception comes out of here.
    void Parse(const char* bytes, std::size_t size, bool last);
    // From a handler: no more elements reach it, and Parse returns as if all had been read.
    void Stop();

    // From a handler: where in the document what it is given starts, and how many bytes it
    // takes (a start tag's, from its "<" to its ">").
    std::int64_t ByteIndex() const;
    int ByteCount() const;
    // The depth of the element being started (1 is the root), or, in End, of its parent.
    int Depth() const { return depth_; }
    // The encoding the document's XML declaration names, if it has one with an encoding.
    const std::optional<std::string>& DeclaredEncoding() const { return encoding_; }

  private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    static void OnDeclaration(void* self, const char*, const char* encoding, int);
    void Fail(std::exception_ptr failure);

    TXmlHandler& handler_;
    TRefuse refuse_;
    XML_Parser parser_;
    int depth_ = 0;
    bool stopped_ = false;
    std::optional<std::string> encoding_;
    std::exception_ptr failure_;
};

class TXmlPart {
  public:
    TXmlPart(const TZipReader& zip, const std::string& name, TXmlHandler& handler);
    TXmlPart(const TXmlPart&) = delete;
    TXmlPart& operator=(const TXmlPart&) = delete;

    // Reads and parses the next piece of the part, handing its elements to the handler;
    // false once the whole part has been read. A handler's exception comes out of here.
    bool Step();
    void ReadAll() {
        while (Step()) {
        }
    }
    const std::string& Name() const { return name_; }
    // Refuses the part: TFormatError with the zip's words, the part's name and why.
    [[noreturn]] void Refuse(const std::string& why) const;

  private:
    const TZipReader& zip_;
    std::string name_;
    std::unique_ptr<TZipReader::TEntry> entry_;
    TXmlParser parser_;
    std::unique_ptr<char[]> buffer_;
    bool done_ = false;
};
