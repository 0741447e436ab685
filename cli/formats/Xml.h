#pragma once
// The XML parts of a zip container read with expat, a piece at a time, the parts taken as
// untrusted: a document type declaration (no workbook has one; entity tricks need one), more
// than MaxXmlAttributes attributes on one element, nesting deeper than MaxXmlDepth and
// anything that is not well-formed XML are refused with TFormatError, and the part is read to
// its very end, so a damaged entry is never taken for a sound one.

#include <exception>
#include <memory>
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

class TXmlPart {
  public:
    TXmlPart(const TZipReader& zip, const std::string& name, TXmlHandler& handler);
    ~TXmlPart();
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
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    void Stop(std::exception_ptr failure);

    const TZipReader& zip_;
    std::string name_;
    std::unique_ptr<TZipReader::TEntry> entry_;
    TXmlHandler& handler_;
    XML_Parser parser_;
    std::unique_ptr<char[]> buffer_;
    int depth_ = 0;
    bool done_ = false;
    std::exception_ptr failure_;
};
