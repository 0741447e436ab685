#pragma once
// Client records as vCards (.vcf), the form address books take: phones, Thunderbird, GNOME
// Contacts. The export writes vCard 4.0 (RFC 6350), UTF-8, one card per record:
//
//   BEGIN:VCARD
//   VERSION:4.0
//   FN:João Gonçalves                       Nome, exactly
//   N:Gonçalves;João;;;                     Nome split at its last blank, for sorting
//   TEL;VALUE=text:(351)912345678           Telefone, exactly (the form's mask and all)
//   ADR:;;Rua do Carmo\, 5;São Vicente;;;   Morada as the street, Freguesia as the locality
//   EMAIL:joao@example.pt                   EMail
//   X-MALVORIN-CLIENTENO:1                  the fields no vCard property holds
//   X-MALVORIN-NIB:000700000012345678906
//   X-MALVORIN-NIF:012345678
//   END:VCARD
//
// A property is left out when its field is empty, but for FN, which every card has. TEL is left
// out for the form's untouched phone "(   )         ", and an empty Telefone is an empty TEL, so
// that both come back as they were. Texts are escaped as RFC 6350 says (\\ \, \; and \n for a
// line feed) and lines longer than 75 octets are folded, never inside a UTF-8 character or an
// escape.
//
// The import reads vCard 4.0, 3.0 and 2.1 and takes what maps: FN (or, without one, N's parts)
// as Nome, the first TEL (a tel: URI without its "tel:"), the first ADR's street and locality,
// the first EMAIL, and the X-MALVORIN- properties. A card with no TEL gets the untouched phone
// the form stores. What a card holds beyond that is named in a note, "vCard 3 (line 12): PHOTO,
// BDAY, TEL (+1) left out"; only what describes the card itself (PRODID, REV, UID, KIND,
// CLIENTPIDMAP, VERSION, and N beside an FN) goes without one. Quoted-printable values (2.1) are
// decoded, in the CHARSET they name (UTF-8, US-ASCII, ISO-8859-1, Windows-1252). Every text is a
// typed text for the rules beneath (ClientRows.h): taken as it is, never judged as a
// spreadsheet's damage.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ExchangeFormat.h"

// The longest line the writer writes, in octets without its line end.
inline constexpr std::size_t VcardLineOctets = 75;

// Appends record's card to out, with recordNumber (its number in its data file, from 1) in a
// property X-MALVORIN-REGISTO when it is not 0. TFormatError, naming the record (number, from
// 1) and the field, when a field holds a control character other than a tab or a line feed,
// which no vCard text can hold; nothing of that card is written then.
void AppendClientVcard(std::string& out, const TClientRecord& record, std::int64_t number,
                       std::int64_t recordNumber = 0);

// The cards of an input, one row each at the line of its BEGIN:VCARD. Refused (TRowError with
// the line): text outside a card, a line that is no property, a card without END:VCARD or
// VERSION or inside another, an unknown version, a control character (but a tab) or a lone
// carriage return, a kept value longer than MaxTextBytes, a CHARSET or base64 value it does not
// read, text that is not UTF-8. A UTF-8 byte order mark at the start is skipped; a UTF-16 one is
// refused (TFormatError). An input of no card at all has no rows.
std::unique_ptr<TRowReader> OpenVcardReader(TInputFile& input, const TFormatOptions& options);

// One card per record, a megabyte at a time into out.
std::unique_ptr<TRecordWriter> OpenVcardWriter(TByteSink& out, const TFormatOptions& options,
                                               std::int64_t records);
