/*
 * Makes client records that look real and keeps the files built from them for the length of the
 * run. A record depends on its index alone, except for the name and mail of the last one:
 * RandomFor turns the index into a random stream, and MakeClient draws the fields from it in a
 * fixed order, so inserting, dropping or moving a draw changes the fields after it. Text is put
 * together in UTF-8 and turned into single-byte text by Ansi just before it is stored. TDataFiles,
 * a single object made on first use, owns the temporary folders, builds a file when a size is
 * first asked for and hands out the same path afterwards. The paths it makes are also noted in
 * fixed buffers, from which the signal handler can delete them without allocating.
 */
#include "ClientDataGenerator.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ClientStore.h"

namespace bench {

namespace {

// Mixed into the index by RandomFor. It is fixed so that runs can be compared on the same data;
// another value changes the drawn fields throughout.
constexpr std::uint64_t Seed = 0x4d616c766f72696eULL;
// Records gathered before one append, and the batch size of the read that follows. It bounds the
// memory taken however large the file is.
constexpr std::size_t ChunkRecords = 8192;

// SplitMix64: small, fast, and good enough to pick from lists.
class TRandom {
  public:
    // A seed of zero is as good as another, because Next moves the state before mixing it.
    explicit TRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // The step is odd, so the state passes through all 2^64 values before it repeats. Unsigned
        // arithmetic wraps, which the method relies on.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 ... n - 1
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // Below(100) gives 0 to 99, so Percent(8) holds for 0 to 7, Percent(0) fails and Percent(100)
    // holds. One draw is used whatever the answer.
    bool Percent(unsigned p) { return Below(100) < p; }
    // The array is taken by reference so that its length N is deduced. Entries are equally likely,
    // so a list gives a value more weight by repeating it.
    template <typename T, std::size_t N>
    const T& Pick(const T (&list)[N]) {
        return list[Below(N)];
    }
    // Makes one draw for each digit and keeps leading zeros, which is why the result is text and
    // not a number.
    std::string Digits(std::size_t n) {
        std::string digits(n, '0');
        for (char& d : digits) {
            d = static_cast<char>('0' + Below(10));
        }
        return digits;
    }

  private:
    // The whole state of the generator: copying a TRandom copies its position in the stream.
    std::uint64_t state_;
};

// Neighbouring indexes differ from each other in a few low bits, so the value goes through the
// mixer once and the stream starts from the scattered result. No earlier record is needed, so
// records can be made singly and in any order.
TRandom RandomFor(std::int64_t index) {
    TRandom mix(Seed ^ static_cast<std::uint64_t>(index));
    return TRandom(mix.Next());
}

// The lists hold no word starting with Q, X or Ú after "Maria ", so that the look-up cases
// stay as the header says.
constexpr std::string_view FemaleNames[] = {
    "Ana",    "Beatriz", "Carla",     "Catarina", "Cláudia", "Conceição", "Daniela",  "Diana",
    "Fátima", "Filipa",  "Helena",    "Inês",     "Isabel",  "Joana",     "Leonor",   "Lúcia",
    "Luísa",  "Mafalda", "Margarida", "Mariana",  "Marta",   "Matilde",   "Patrícia", "Raquel",
    "Rita",   "Rosa",    "Sara",      "Sílvia",   "Sofia",   "Susana",    "Teresa",   "Vânia",
    "Vera",   "Ângela",  "Célia",     "Irene",    "Graça",   "Madalena",  "Alice",    "Débora"};
// A change to this list alters which name a draw picks, but not how many draws are made, so the
// phone and the address that follow stay the same.
constexpr std::string_view MaleNames[] = {
    "António",   "André",   "Bruno",     "Carlos", "Diogo",   "Duarte", "Eduardo", "Fernando",
    "Francisco", "Gonçalo", "Hugo",      "João",   "Joaquim", "Jorge",  "José",    "Luís",
    "Manuel",    "Mário",   "Miguel",    "Nuno",   "Paulo",   "Pedro",  "Ricardo", "Rodrigo",
    "Rui",       "Sérgio",  "Tiago",     "Tomás",  "Vasco",   "Vítor",  "Álvaro",  "Afonso",
    "Henrique",  "Rafael",  "Sebastião", "Simão",  "Martim",  "Artur",  "Fábio",   "Filipe"};
// What follows "Maria" in a name.
constexpr std::string_view AfterMaria[] = {
    "da Conceição", "de Fátima", "do Carmo",  "da Graça", "de Lurdes", "dos Anjos", "Helena",
    "João",         "Inês",      "José",      "Luísa",    "Teresa",    "Manuela",   "Isabel",
    "Amélia",       "Adelaide",  "Antónia",   "Fernanda", "Emília",    "Alice",     "Beatriz",
    "Leonor",       "Madalena",  "Margarida", "Rosa",     "Clara",     "Eduarda",   "Gabriela"};
// Used for 85% of the surnames; the list with particles below serves the rest.
constexpr std::string_view Surnames[] = {
    "Silva",    "Santos",    "Ferreira",  "Pereira",   "Oliveira",  "Costa",    "Rodrigues",
    "Martins",  "Jesus",     "Sousa",     "Fernandes", "Gonçalves", "Gomes",    "Lopes",
    "Marques",  "Alves",     "Almeida",   "Ribeiro",   "Pinto",     "Carvalho", "Teixeira",
    "Moreira",  "Correia",   "Mendes",    "Nunes",     "Soares",    "Vieira",   "Monteiro",
    "Cardoso",  "Rocha",     "Raposo",    "Neves",     "Coelho",    "Cruz",     "Cunha",
    "Pires",    "Ramos",     "Reis",      "Simões",    "Antunes",   "Matos",    "Fonseca",
    "Machado",  "Araújo",    "Barbosa",   "Tavares",   "Lourenço",  "Castro",   "Figueiredo",
    "Azevedo",  "Freitas",   "Magalhães", "Conceição", "Brandão",   "Gaspar",   "Sequeira",
    "Valente",  "Baptista",  "Esteves",   "Leite",     "Patrício",  "Caldeira", "Loureiro",
    "Brás",     "Guerreiro", "Serrão",    "Mourão",    "Falcão",    "Galvão",   "Leitão",
    "Assunção", "Encarnação"};
// Surnames that usually come with a particle ("da Silva", "dos Santos").
constexpr std::string_view ParticleSurnames[] = {
    "da Silva",   "dos Santos", "de Sousa",    "da Costa", "de Jesus",   "da Cunha",
    "de Almeida", "da Rocha",   "de Carvalho", "dos Reis", "da Fonseca", "de Matos"};

// The repeats are weights: "Rua" comes up three times in ten and "Avenida" twice.
constexpr std::string_view StreetKinds[] = {"Rua",      "Rua",   "Rua",   "Avenida", "Avenida",
                                            "Travessa", "Largo", "Praça", "Calçada", "Estrada"};
// Each entry carries its own particle where it needs one, so Address can join it to a street kind
// with a single space.
constexpr std::string_view StreetNames[] = {"de Santa Catarina",
                                            "da Liberdade",
                                            "do Comércio",
                                            "Dom João II",
                                            "da República",
                                            "25 de Abril",
                                            "Almirante Reis",
                                            "de São Bento",
                                            "das Flores",
                                            "do Alecrim",
                                            "Gago Coutinho",
                                            "Infante Dom Henrique",
                                            "Marquês de Pombal",
                                            "Cândido dos Reis",
                                            "Sá da Bandeira",
                                            "Luís de Camões",
                                            "dos Clérigos",
                                            "da Boavista",
                                            "dos Combatentes",
                                            "Júlio Dinis",
                                            "Egas Moniz",
                                            "Bartolomeu Dias",
                                            "Pedro Álvares Cabral",
                                            "Vasco da Gama",
                                            "Miguel Bombarda",
                                            "do Sol",
                                            "da Estação",
                                            "da Igreja",
                                            "do Mercado",
                                            "Alexandre Herculano",
                                            "Fernão de Magalhães",
                                            "de Cedofeita",
                                            "Heróis de Chaves",
                                            "Padre António Vieira",
                                            "Dona Maria Pia",
                                            "Conde de Vizela",
                                            "da Misericórdia",
                                            "Serpa Pinto",
                                            "General Humberto Delgado",
                                            "Elias Garcia"};
// "Esq" and "Dto" are each listed twice, so each comes up in two of six picks.
constexpr std::string_view Sides[] = {"Esq", "Dto", "Frt", "Esq", "Dto", "Trás"};
// Keeps the two together, so that one draw gives a postcode and the town it belongs to.
struct TPlace {
    std::string_view postcode;  // the first four digits
    std::string_view town;
};
// A town with several postcodes has several entries and is picked more often: Lisboa three times
// in 24.
constexpr TPlace Towns[] = {{"1000", "Lisboa"},
                            {"1100", "Lisboa"},
                            {"1500", "Lisboa"},
                            {"4000", "Porto"},
                            {"4100", "Porto"},
                            {"4700", "Braga"},
                            {"3000", "Coimbra"},
                            {"3800", "Aveiro"},
                            {"8000", "Faro"},
                            {"2900", "Setúbal"},
                            {"7000", "Évora"},
                            {"3500", "Viseu"},
                            {"2400", "Leiria"},
                            {"4800", "Guimarães"},
                            {"9000", "Funchal"},
                            {"9500", "Ponta Delgada"},
                            {"2800", "Almada"},
                            {"2700", "Amadora"},
                            {"2710", "Sintra"},
                            {"2750", "Cascais"},
                            {"2780", "Oeiras"},
                            {"4450", "Matosinhos"},
                            {"4400", "Vila Nova de Gaia"},
                            {"2675", "Odivelas"}};
constexpr std::string_view Freguesias[] = {"Santa Maria Maior",
                                           "São Vicente",
                                           "Arroios",
                                           "Campo de Ourique",
                                           "Cedofeita",
                                           "Bonfim",
                                           "Paranhos",
                                           "Sé",
                                           "Santo Ildefonso",
                                           "Alvalade",
                                           "Benfica",
                                           "Estrela",
                                           "Misericórdia",
                                           "Penha de França",
                                           "Olivais",
                                           "Lumiar",
                                           "Carnide",
                                           "Avenidas Novas",
                                           "Belém",
                                           "Ajuda",
                                           "Alcântara",
                                           "Marvila",
                                           "Beato",
                                           "Areeiro",
                                           "Parque das Nações",
                                           "Campanhã",
                                           "Ramalde",
                                           "Massarelos",
                                           "Aldoar",
                                           "Nevogilde",
                                           "São Domingos de Benfica",
                                           "Santa Clara",
                                           "Lordelo do Ouro",
                                           "São Mamede de Infesta",
                                           "Leça da Palmeira",
                                           "Queluz",
                                           "Algés",
                                           "Carcavelos",
                                           "Águeda",
                                           "Santo António dos Olivais"};
constexpr std::string_view MailDomains[] = {"gmail.com",  "sapo.pt", "hotmail.com", "outlook.pt",
                                            "netcabo.pt", "iol.pt",  "clix.pt"};
// Each code has exactly four digits; Nib counts on that for its length of 21.
constexpr std::string_view Banks[] = {"0007", "0010", "0018", "0033", "0035",
                                      "0036", "0045", "0079", "0269"};

// n mod 97 of a decimal digit string.
unsigned Mod97(std::string_view digits) {
    // Works digit by digit because 21 digits do not fit a 64-bit integer. The remainder stays
    // below 97, so r * 10 + 9 is at most 969 and cannot overflow. For "197" it goes 1, 19, then
    // 197 mod 97 = 3.
    unsigned r = 0;
    for (char d : digits) {
        r = (r * 10 + static_cast<unsigned>(d - '0')) % 97;
    }
    return r;
}

// Bank, branch and account, then the two check digits that make the 21 digits valid.
std::string Nib(TRandom& random) {
    // 4 + 4 + 11 = 19 digits; the check digits bring it to 21.
    std::string nib = std::string(random.Pick(Banks)) + random.Digits(4) + random.Digits(11);
    // The "00" holds the place of the check digits. Adding 98 minus the remainder makes the whole
    // number leave 1 when divided by 97. The remainder is 0 to 96, so the check is 2 to 98 and
    // fits two digits.
    const unsigned check = 98 - Mod97(nib + "00");
    // Written digit by digit to keep a leading zero: a remainder of 93 gives a check of 5, stored
    // as "05".
    nib += static_cast<char>('0' + check / 10);
    nib += static_cast<char>('0' + check % 10);
    return nib;
}

// Nine digits, the last one the check digit of the first eight. The seven after the first are
// a permutation of the record's index (a multiplier prime to 10, mod 10^7), so no two clients
// of a file up to ten million share a NIF, as no two people do.
std::string Nif(TRandom& random, std::int64_t index) {
    // The second draw is made only when the first fails, so about 8% start with 5, 64% with 2 and
    // 28% with 1.
    const char first = random.Percent(8) ? '5' : (random.Percent(70) ? '2' : '1');
    (void)random.Digits(7);  // drawn still, so that the fields after the NIF stay as they were
    constexpr std::int64_t BodyValues = 10'000'000;
    // Reducing the index first keeps the product below 7.7 * 10^13, well inside 64 bits. Index 0
    // gives 1234567, index 1 gives 8888888, and index 2 gives 16543209, reduced to 6543209.
    const std::int64_t body = (index % BodyValues * 7'654'321 + 1'234'567) % BodyValues;
    std::string digits = std::to_string(body);
    // Small values are padded to seven digits, 42 becoming "0000042"; otherwise the weights below
    // would fall on the wrong digits.
    std::string nif = first + std::string(7 - digits.size(), '0') + digits;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // The weights run from 9 for the first digit down to 2 for the eighth. For 21234567 the
        // sum is 18+8+14+18+20+20+18+14 = 130.
        sum += static_cast<unsigned>(nif[i] - '0') * static_cast<unsigned>(9 - i);
    }
    const unsigned rest = sum % 11;
    // A rest of 0 or 1 would give 11 or 10, which is not one digit, so both become 0. A sum of 130
    // leaves 9, so the check digit is 2 and the NIF 212345672.
    nif += static_cast<char>('0' + (rest < 2 ? 0 : 11 - rest));
    return nif;
}

// As the masked phone field stores it: "(", three area characters, ")", nine characters.
std::string Phone(TRandom& random) {
    // Three in a hundred are an unfilled mask. Blanks stand for the missing characters, so this
    // has the same 14 characters as a filled one.
    if (random.Percent(3)) {
        return "(   )         ";
    }
    // Three blanks, not an empty string, when there is no area code: the closing bracket has to
    // stay in its place.
    const std::string area = random.Percent(6) ? "351" : "   ";
    std::string number;
    if (random.Percent(70)) {
        static constexpr std::string_view mobile[] = {"91", "92", "93", "96"};
        number = std::string(random.Pick(mobile)) + random.Digits(7);
    } else {
        static constexpr std::string_view fixed[] = {"21", "22", "239", "234", "253", "289"};
        const std::string_view prefix = random.Pick(fixed);
        // The prefixes have two or three digits, so the rest is seven or six and the number keeps
        // its nine.
        number = std::string(prefix) + random.Digits(9 - prefix.size());
    }
    return "(" + area + ")" + number;
}

// Builds UTF-8 text such as "Rua das Flores, nº 12, 3º Esq, 4000-123 Porto". The floor and the
// town are each optional and drawn independently, so an address may have either, both or neither.
// The caller passes the result through Ansi.
std::string Address(TRandom& random) {
    std::string address = std::string(random.Pick(StreetKinds)) + " " +
                          std::string(random.Pick(StreetNames)) + ", nº " +
                          std::to_string(1 + random.Below(400));
    if (random.Percent(60)) {
        // Of the addresses with a floor, 15% are on the ground floor, which takes no side.
        if (random.Percent(15)) {
            address += ", R/C";
        } else {
            address +=
                ", " + std::to_string(1 + random.Below(9)) + "º " + std::string(random.Pick(Sides));
        }
    }
    if (random.Percent(50)) {
        const TPlace& place = random.Pick(Towns);
        address += ", " + std::string(place.postcode) + "-" + random.Digits(3) + " " +
                   std::string(place.town);
    }
    return address;
}

// The UTF-8 name of an ordinary record.
std::string Name(TRandom& random) {
    std::string name;
    // 52% of the names come from the female lists, and a quarter of those, 13% of all, start with
    // "Maria ".
    if (random.Percent(52)) {
        if (random.Percent(25)) {
            name = "Maria " + std::string(random.Pick(AfterMaria));
        } else {
            name = std::string(random.Pick(FemaleNames));
            if (random.Percent(20)) {
                name += " " + std::string(random.Pick(FemaleNames));
            }
        }
    } else {
        name = std::string(random.Pick(MaleNames));
        if (random.Percent(25)) {
            name += " " + std::string(random.Pick(MaleNames));
        }
    }
    // One to three surnames.
    const std::size_t surnames = 1 + random.Below(3);
    for (std::size_t i = 0; i < surnames; ++i) {
        name += " ";
        // Two draws for each surname, one to choose the list and one to choose from it.
        name += random.Percent(15) ? random.Pick(ParticleSurnames) : random.Pick(Surnames);
    }
    return name;
}

// Lower-case ASCII of a UTF-8 word, for the mail address.
std::string MailWord(std::string_view utf8) {
    // The letters here take two bytes each in UTF-8 and those in the next string one, in the same
    // order, so a byte offset in the first, halved, is the position in the second. A letter added
    // to one must be added to the other at the same place.
    static constexpr std::string_view from = "àáâãçèéêíóôõúüÀÁÂÃÇÉÊÍÓÔÕÚ";
    static constexpr std::string_view to = "aaaaceeeiooouuaaaaceeiooou";
    std::string word;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            // Spaces are dropped, as a mail address cannot hold them.
            if (c != ' ') {
                word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            continue;
        }
        const std::string_view letter = utf8.substr(i, 2);
        // A match falls on an even offset, because the first byte of a letter cannot occur as a
        // second byte. "ç" is found at offset 8, so to[4] gives 'c'.
        const std::size_t at = from.find(letter);
        // A letter not in the list becomes 'x', so the result stays plain ASCII.
        word += at == std::string_view::npos ? 'x' : to[at / 2];
        // Steps over the letter's second byte; the loop steps over the first.
        ++i;
    }
    return word;
}

// Takes the first and, in 70% of cases, the last word of the name: "Maria da Conceição Gonçalves
// Ferreira" can give "maria.ferreira". The name must still be UTF-8, since MailWord looks for
// two-byte letters. The result is ASCII and needs no Ansi.
std::string Mail(TRandom& random, std::string_view name) {
    const std::size_t space = name.find(' ');
    const std::size_t lastSpace = name.rfind(' ');
    std::string mail = MailWord(name.substr(0, space));
    // The draw comes before the test for a space, so it is made even for a name of one word.
    if (random.Percent(70) && lastSpace != std::string_view::npos) {
        mail += random.Percent(50) ? "." : "_";
        mail += MailWord(name.substr(lastSpace + 1));
    }
    if (random.Percent(40)) {
        mail += std::to_string(random.Below(2000));
    }
    return mail + "@" + std::string(random.Pick(MailDomains));
}

std::string NameUtf8(std::int64_t index, std::int64_t count, TRandom& random) {
    std::string name = Name(random);  // drawn always, so the other fields do not depend on count
    // Tested before index 1, so in a file of two clients the second gets this name. No drawn name
    // starts with "Maria Ú", so a search in file order for that start has to go through to the
    // last record.
    if (index == count - 1) {
        return "Maria Úrsula Sequeira Gonçalves";
    }
    if (index == 1) {
        return "Maria da Conceição Gonçalves Ferreira";
    }
    return name;
}

// ---------------------------------------------------------------------------------------------
// Cleaning up on SIGINT and SIGTERM: only async-signal-safe calls on paths kept in fixed
// buffers.

constexpr std::size_t MaxCleanupPaths = 64;
// Includes the closing zero, so the longest path kept has 4095 bytes.
constexpr std::size_t MaxPathBytes = 4096;
// Static, so it starts as zeros and a slot not yet filled reads as an empty string.
char CleanupFiles[MaxCleanupPaths][MaxPathBytes];
// Slot 0 is the temporary folder, slot 1 the memory-backed one; the handler skips a slot that is
// empty.
char CleanupFolders[2][MaxPathBytes];
// Of a type the handler can read whole even when the signal arrives during a change.
volatile std::sig_atomic_t CleanupFileCount = 0;

// A path that does not fit is left out rather than cut short, since a cut path could name another
// file.
void RememberPath(char (&slot)[MaxPathBytes], const std::string& path) {
    if (path.size() < MaxPathBytes) {
        std::memcpy(slot, path.c_str(), path.size() + 1);
    }
}

// Keeps the first 64 paths for the handler; files past that in the temporary folders are left to
// the destructor of TDataFiles.
void RememberFile(const std::string& path) {
    if (CleanupFileCount < static_cast<std::sig_atomic_t>(MaxCleanupPaths)) {
        RememberPath(CleanupFiles[CleanupFileCount], path);
        // Raised only after the path is in its slot, so a signal between the two steps does not
        // see a half-written entry.
        CleanupFileCount = CleanupFileCount + 1;
    }
}

// Files go first, because rmdir removes only an empty folder. Neither std::string nor
// std::filesystem may be used here: the signal can arrive in the middle of an allocation.
extern "C" void CleanUpAndStop(int signal) {
    for (std::sig_atomic_t i = 0; i < CleanupFileCount; ++i) {
        ::unlink(CleanupFiles[i]);
    }
    for (const char* folder : CleanupFolders) {
        if (folder[0] != '\0') {
            ::rmdir(folder);
        }
    }
    // With the default action back in place, raising the signal again ends the process as killed
    // by it, and the parent sees that in the wait status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// std::exit runs the destructors of static objects, so once TDataFiles has been made its folders
// are removed on this path too. Local objects of the callers are not destroyed.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "malvorin-bench: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

// Turns each character into one byte, so the result is never longer than the input. Input it
// cannot represent ends the program instead of putting a substitute into the data.
std::string Ansi(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
        // and pass for ASCII.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // U+0080 ... U+00FF; Windows-1252 is Latin-1 from U+00A0 on.
            const auto next = static_cast<unsigned char>(utf8[++i]);
            // Joins the low five bits of the first byte to the low six of the second: "é" is C3
            // A9, so 3 * 64 + 0x29 = 0xE9.
            const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
            // Between 0x80 and 0x9F the two character sets differ, so a code there cannot be
            // copied as it is.
            if (code < 0xA0) {
                Fail("the generator holds a character outside Windows-1252");
            }
            bytes += static_cast<char>(code);
        } else {
            // Reached by longer UTF-8 sequences and by a two-byte letter cut off at the end.
            Fail("the generator holds a character outside Windows-1252");
        }
    }
    return bytes;
}

// Gives the same bytes as the Nome that MakeClient stores, without making the other fields. This
// holds because the name is the first thing MakeClient draws from the stream.
std::string ClientName(std::int64_t index, std::int64_t count) {
    TRandom random = RandomFor(index);
    return Ansi(NameUtf8(index, count, random));
}

TClientRecord MakeClient(std::int64_t index, std::int64_t count) {
    TRandom random = RandomFor(index);
    const std::string name = NameUtf8(index, count, random);
    TClientRecord record;
    // Client numbers start at 1, indexes at 0.
    record.SetText(TClientField::ClienteNo, std::to_string(index + 1));
    record.SetText(TClientField::Nome, Ansi(name));
    record.SetText(TClientField::Telefone, Phone(random));
    record.SetText(TClientField::Morada, Ansi(Address(random)));
    // One in twenty has no NIB; the field is then not set.
    if (!random.Percent(5)) {
        const std::string nib = Nib(random);
        // The NIB is drawn before the choice of prefix. With "PT50" in front it has 25 characters,
        // without it 21.
        record.SetText(TClientField::NIB, random.Percent(35) ? "PT50" + nib : nib);
    }
    if (!random.Percent(4)) {
        record.SetText(TClientField::NIF, Nif(random, index));
    }
    record.SetText(TClientField::Freguesia, Ansi(random.Pick(Freguesias)));
    if (!random.Percent(12)) {
        // Uses the UTF-8 name, not the converted one. As the mail follows the name, the last
        // record's mail depends on the file size too.
        record.SetText(TClientField::EMail, Mail(random, name));
    }
    return record;
}

// ---------------------------------------------------------------------------------------------
// TDataFiles

TDataFiles& TDataFiles::Instance() {
    // Made at the first call, which also creates the temporary folder and sets the signal
    // handlers, and destroyed at normal exit, which removes the folders.
    static TDataFiles files;
    return files;
}

std::filesystem::path TDataFiles::MakeFolder(const std::filesystem::path& in) {
    std::string pattern = (in / "malvorin-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a buffer it may change. On
    // failure the path is empty and errno tells the constructor why.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

TDataFiles::TDataFiles() {
    folder_ = MakeFolder(std::filesystem::temp_directory_path());
    if (folder_.empty()) {
        Fail("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    }
    // Noted before the handlers are set, so that they know of the folder from their first moment.
    RememberPath(CleanupFolders[0], folder_.string());
    std::signal(SIGINT, CleanUpAndStop);
    std::signal(SIGTERM, CleanUpAndStop);
}

TDataFiles::~TDataFiles() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    if (!memoryFolder_.empty()) {
        std::filesystem::remove_all(memoryFolder_, ignored);
    }
}

// Made on first request, so a run that needs no memory-backed files leaves /dev/shm alone.
const std::filesystem::path& TDataFiles::MemoryFolder() {
    if (memoryFolder_.empty()) {
        if (std::filesystem::is_directory("/dev/shm")) {
            memoryFolder_ = MakeFolder("/dev/shm");
        }
        if (memoryFolder_.empty()) {
            // Falls back to the temporary folder without storing it in memoryFolder_, so a later
            // call tries again and the destructor does not treat it as a second folder.
            return folder_;
        }
        RememberPath(CleanupFolders[1], memoryFolder_.string());
    }
    return memoryFolder_;
}

// A name without a slash goes into the temporary folder; one with a slash is taken as a path as it
// stands. A file already there is emptied.
std::string TDataFiles::NewEmptyFile(const std::string& name) {
    const std::string path =
        (name.find('/') == std::string::npos ? folder_ / name : std::filesystem::path(name))
            .string();
    // Noted before the file exists, so a signal right after its creation still finds it; deleting
    // a path that is not there does nothing.
    RememberFile(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::close(fd) != 0) {
        Fail("cannot create " + path + ": " + std::strerror(errno));
    }
    return path;
}

// The file's length, in which the holes of a sparse file count as well.
std::int64_t TDataFiles::FileBytes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Fail("cannot stat " + path + ": " + std::strerror(errno));
    }
    return info.st_size;
}

// The file for a count is generated once and shared by later callers. A benchmark that writes
// should take WritableCopy or a copy of its own, or the others would read its changes.
const std::string& TDataFiles::Clients(std::int64_t count) {
    const auto known = clients_.find(count);
    if (known != clients_.end()) {
        return known->second;
    }
    const std::string path = NewEmptyFile("clients-" + std::to_string(count) + ".dat");
    TClientFile file;
    file.Open(path);
    std::vector<TClientRecord> chunk;
    chunk.reserve(ChunkRecords);
    for (std::int64_t i = 0; i < count; ++i) {
        chunk.push_back(MakeClient(i, count));
        // The last record also triggers an append, so a part-filled chunk is not lost: 10000
        // clients go out as 8192 and 1808. With a count of 0 the loop does not run and the file
        // stays empty.
        if (chunk.size() == ChunkRecords || i == count - 1) {
            file.AppendAll(chunk);
            chunk.clear();
        }
    }
    // Checks the count through the store before the path is handed out.
    if (file.RecordCount() != count) {
        Fail("the data file of " + std::to_string(count) + " records came out wrong");
    }
    // Read once, so the file is in the page cache from the start.
    file.Seek(0);
    // The body is empty because the reading itself is the purpose; an empty batch marks the end of
    // the file.
    while (!file.ReadNextBatch(ChunkRecords).empty()) {
    }
    // Entered only once the file is complete and checked, so a path found at the top needs no
    // further test.
    return clients_.emplace(count, path).first->second;
}

// One copy for each count, made once and not renewed, so a benchmark finds in it what earlier ones
// added. Code that needs the exact original records should use Clients.
const std::string& TDataFiles::WritableCopy(std::int64_t count) {
    const auto known = copies_.find(count);
    if (known != copies_.end()) {
        return known->second;
    }
    const std::string& from = Clients(count);
    const std::string path = (folder_ / ("copy-" + std::to_string(count) + ".dat")).string();
    // Noted before the copy starts, so that a signal during a long copy still removes the partial
    // file.
    RememberFile(path);
    std::error_code error;
    std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
        Fail("cannot copy " + from + ": " + error.message());
    }
    // On the disk before any benchmark adds to it, so that the first add's flush does not write
    // the whole copy (a second at a million clients while the disk is busy).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Flushing works on the file and not on what this descriptor wrote, so opening it for reading
    // is enough to push out the pages written by copy_file.
    if (fd < 0 || ::fdatasync(fd) != 0 || ::close(fd) != 0) {
        Fail("cannot flush " + path + ": " + std::strerror(errno));
    }
    return copies_.emplace(count, path).first->second;
}

}  // namespace bench
