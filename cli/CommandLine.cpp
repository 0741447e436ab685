/*
 * Turns a command's arguments into checked values, and the same command rows into usage and help
 * text. Qt's parser first splits the arguments into options and positionals; the result is then
 * held against the row for unknown, repeated and empty options, then for the number of
 * positionals, and last for the kind of each value. The first problem leaves as a TUsageError
 * through Fail, so a returned TCliArguments has passed these steps and its number getters can
 * parse the texts again. Arguments pass through Qt as Latin-1 to keep their bytes, while
 * translated texts are read as UTF-8. The help functions share the helpers that wrap lines and set
 * labels beside their text.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "CliText.h"

namespace {

// The widest line of the help, and where the help of a command and of an option starts.
constexpr qsizetype HelpWidth = 95;
// A label stays beside its text when it is at least two columns shorter than the gap between the
// two indents: up to 12 characters for a command (16 - 2 - 2) and 16 for an option (34 - 16 - 2).
constexpr qsizetype CommandIndent = 2;
constexpr qsizetype CommandTextIndent = 16;
constexpr qsizetype OptionIndent = 16;
constexpr qsizetype OptionTextIndent = 34;
// For the help of a single command, where options are not nested under a command; labels still
// have 16 characters of room (20 - 2 - 2).
constexpr qsizetype AloneOptionIndent = 2;
constexpr qsizetype AloneOptionTextIndent = 20;

// Arguments are bytes (a file name need not be UTF-8); the parser sees each byte as one Latin-1
// character, which gives the same bytes back.
QString Latin1(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// The way back from Latin1. Use it on strings that came from there: toLatin1 cannot keep a
// character above U+00FF.
std::string Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// A text of the table in the user's language.
QString Shown(const char* source) {
    return QString::fromStdString(Tr(source));
}

// Being noreturn, it lets callers go on without an else or a return after a failed check.
[[noreturn]] void Fail(std::string message) {
    throw TUsageError{std::move(message)};
}

// The pointer goes into command.options, so it holds as long as the row stays in place and
// unchanged.
const TCliOption* FindOption(const TCliCommand& command, std::string_view name) {
    const auto found =
        std::find_if(command.options.begin(), command.options.end(),
                     [name](const TCliOption& option) { return option.name == name; });
    return found == command.options.end() ? nullptr : &*found;
}

// The whole text must be the number: "12x" stops before its end and gives nothing, as do an empty
// text, a leading space or plus sign, and a value too large for 64 bits. A minus sign is accepted
// here; CheckValue's minimum decides about negatives.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    std::int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

// Checks value, of kind, as what shown names ("--record", "N").
void CheckValue(std::string_view shown, TCliValue kind, std::int64_t minimum, TCliCheck check,
                std::string& value) {
    // The minimum counts for numbers alone; a Text row's minimum is not looked at.
    if (kind == TCliValue::Number) {
        const std::optional<std::int64_t> number = ParseNumber(value);
        if (!number || *number < minimum) {
            Fail(Tr("%1 must be a whole number of at least %2, not \"%3\"", shown, minimum, value));
        }
    }
    // Runs on the caller's own string, so a rewritten form is what the command later reads. For a
    // Number the rewritten text must still parse, since Number() parses it again without a
    // fallback.
    if (check != nullptr) {
        if (std::optional<std::string> problem = check(value)) {
            Fail(std::move(*problem));
        }
    }
}

// What an unknown name the parser found was: an option of another command, or none at all.
std::string UnknownOption(std::span<const TCliCommand> table, const TCliCommand& command,
                          const std::vector<std::string>& args, const std::string& name) {
    // The parser gives a name without its dashes; one letter comes from a word after one dash
    // (-x, or each letter of -xyz), unless it was given as --x.
    const std::string longForm = "--" + name;
    // A name of several letters can only have been given with two dashes. For a single letter the
    // arguments are searched: "--x" or "--x=1" is shown as "--x", otherwise it is shown as "-x".
    const bool givenLong =
        name.size() > 1 || std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
            return arg == longForm || arg.rfind(longForm + "=", 0) == 0;
        });
    const std::string shown = givenLong ? longForm : "-" + name;
    // Row names carry their two dashes, so the "-x" form matches none of them and falls through to
    // the unknown option message.
    for (const TCliCommand& other : table) {
        if (FindOption(other, shown) != nullptr) {
            return Tr("%1 takes no %2", command.name, shown);
        }
    }
    return Tr("unknown option \"%1\"", shown);
}

// One, Optional and Many come out as FILE, [DIR] and FIELD=TEXT..., joined by spaces in row order.
QString PositionalUsage(const TCliCommand& command) {
    QStringList words;
    for (const TCliPositional& positional : command.positionals) {
        const QString name = Shown(positional.name);
        words << (positional.count == TCliCount::Optional ? "[" + name + "]"
                  : positional.count == TCliCount::Many   ? name + "..."
                                                          : name);
    }
    return words.join(' ');
}

QString OptionLabel(const TCliOption& option) {
    const QString name = Latin1(option.name);
    return option.valueName == nullptr ? name : name + ' ' + Shown(option.valueName);
}

// "export FILE [--output OUT]"
QString Synopsis(const TCliCommand& command) {
    QStringList words{Latin1(command.name)};
    if (!command.positionals.empty()) {
        words << PositionalUsage(command);
    }
    for (const TCliOption& option : command.options) {
        words << "[" + OptionLabel(option) + "]";
    }
    return words.join(' ');
}

// Derives the least and most arguments the row allows. One followed by Optional gives 1 and 2; One
// followed by Many gives 2 and no upper limit. Many has to be last: a further positional would add
// 1 to the largest size_t and wrap it to 0.
void CheckCount(const TCliCommand& command, const std::vector<std::string>& positionals) {
    std::size_t least = 0, most = 0;
    for (const TCliPositional& positional : command.positionals) {
        least += positional.count == TCliCount::Optional ? 0 : 1;
        most = positional.count == TCliCount::Many ? std::numeric_limits<std::size_t>::max()
                                                   : most + 1;
    }
    const std::size_t given = positionals.size();
    if (given >= least && given <= most) {
        return;
    }
    // Without positionals both limits are 0, so getting here means at least one argument was given
    // and front() exists.
    if (command.positionals.empty()) {
        Fail(Tr("%1 takes no %2", command.name, "\"" + positionals.front() + "\""));
    }
    // With a single required argument the same sentence fits none given and too many given.
    if (command.positionals.size() == 1 && command.positionals.front().count == TCliCount::One) {
        Fail(Tr("%1 takes one %2", command.name, Tr(command.positionals.front().name)));
    }
    const std::string usage = PositionalUsage(command).toStdString();
    // Required positionals come first in a row, so the one at index given is the first that is
    // missing.
    if (given < least) {
        Fail(Tr("%1 takes %2; %3 is missing", command.name, usage,
                Tr(command.positionals[given].name)));
    }
    // Here given is above most, so index most is the first argument without a place in the row.
    Fail(Tr("%1 takes %2; \"%3\" is one too many", command.name, usage, positionals[most]));
}

// text word-wrapped to width columns. Each line of text is wrapped on its own, and keeps its
// leading spaces on the lines it wraps to.
QStringList Wrapped(const QString& text, qsizetype width) {
    QStringList lines;
    for (const QString& source : text.split('\n')) {
        qsizetype lead = 0;
        // The leading spaces are counted apart because the split below drops empty parts, which
        // also turns runs of spaces inside the text into one.
        while (lead < source.size() && source[lead] == ' ') {
            ++lead;
        }
        const QString indent(lead, ' ');
        QString line = indent;
        for (const QString& word : source.mid(lead).split(' ', Qt::SkipEmptyParts)) {
            // A line longer than its lead already holds a word. Without that test a word wider
            // than the column would first push out a blank line; as it is, such a word stands
            // uncut on its own line. With width 10, "  ab cdefg h" fills 10 columns up to "cdefg",
            // and "h" would need 12, so it moves to "  h".
            if (line.size() > lead && line.size() + 1 + word.size() > width) {
                lines << line;
                line = indent;
            }
            line += (line.size() > lead ? " " : "") + word;
        }
        lines << line;
    }
    return lines;
}

// label at labelIndent, text wrapped from textIndent on, beside the label when it leaves room.
void AppendLabelled(QString& out, const QString& label, const QString& text, qsizetype labelIndent,
                    qsizetype textIndent) {
    QString first = QString(labelIndent, ' ') + label;
    // Two columns must stay free between label and text. With textIndent 16 and labelIndent 2,
    // "export FILE" (11) needs 15 and shares the line; a label of 13 needs 17 and gets a line of
    // its own.
    if (first.size() + 2 <= textIndent) {
        first = first.leftJustified(textIndent);
    } else {
        out += first + '\n';
        first = QString(textIndent, ' ');
    }
    // Wrapped returns at least one line even for an empty text, so a label waiting in first is
    // still written.
    const QStringList lines = Wrapped(text, HelpWidth - textIndent);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? first : QString(textIndent, ' ')) + lines[i] + '\n';
    }
}

}  // namespace

// Relies on CheckValue having parsed this text, which holds for a Number in the row. On a Text
// positional that is no number, value() throws std::bad_optional_access; an index past the end
// throws std::out_of_range.
std::int64_t TCliArguments::PositionalNumber(std::size_t index) const {
    return ParseNumber(Positional(index)).value();
}

// A flag that was given yields an empty string, not nullopt; nullopt means the option was absent.
std::optional<std::string> TCliArguments::Value(std::string_view option) const {
    const auto found = options_.find(option);
    return found == options_.end() ? std::nullopt : std::optional(found->second);
}

// Absent gives nullopt, but a present value that is no number throws, so ask this for options
// whose row says Number.
std::optional<std::int64_t> TCliArguments::Number(std::string_view option) const {
    const std::optional<std::string> value = Value(option);
    return value ? std::optional(ParseNumber(*value).value()) : std::nullopt;
}

const TCliCommand* FindCommand(std::span<const TCliCommand> table, std::string_view name) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [name](const TCliCommand& row) { return row.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// The order of the steps matters: options are sorted out before positionals are counted, and the
// count is checked before values, because the value loop picks rows by index and needs the count
// to fit.
TCliArguments ParseCommandLine(std::span<const TCliCommand> table, const TCliCommand& command,
                               const std::vector<std::string>& args) {
    QCommandLineParser parser;
    for (const TCliOption& option : command.options) {
        // Qt wants names without dashes, so the two in the row are cut off. A value name that is
        // not empty is what makes Qt expect a value.
        const QString name = Latin1(option.name.substr(2));
        parser.addOption(option.value == TCliValue::None
                             ? QCommandLineOption(name)
                             : QCommandLineOption(name, QString(), QStringLiteral("value")));
    }
    QStringList list{Latin1(command.name)};  // parse() skips the first, the program's name
    for (const std::string& arg : args) {
        list << Latin1(arg);
    }
    // parse() reports problems and returns, where process() would print and exit by itself.
    const bool parsed = parser.parse(list);
    // Looked at before the parse result, because an unknown option also makes parse() fail and
    // would otherwise get Qt's general message instead of one naming the command.
    if (!parser.unknownOptionNames().isEmpty()) {
        Fail(UnknownOption(table, command, args, Bytes(parser.unknownOptionNames().front())));
    }
    if (!parsed) {
        // A value missing after the last option, or one given to a flag: Qt's own words, which
        // the catalogue translates as well.
        Fail(parser.errorText().toStdString());
    }
    // Qt lists a name once per occurrence. With output, yes, output, the third entry's first index
    // is 0, less than 2, so it is a repeat.
    const QStringList found = parser.optionNames();
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found.indexOf(found[i]) < i) {
            Fail(Tr("%1 is given twice", "--" + Bytes(found[i])));
        }
    }

    TCliArguments arguments;
    for (const TCliOption& option : command.options) {
        const QString name = Latin1(option.name.substr(2));
        if (!parser.isSet(name)) {
            continue;
        }
        const std::string value = option.value == TCliValue::None ? "" : Bytes(parser.value(name));
        // Catches an empty value as in --output=, which Qt takes as given.
        if (option.value != TCliValue::None && value.empty()) {
            Fail(Tr("%1 needs a value", option.name));
        }
        // The key keeps its dashes, since Has, Value and Number are asked with "--output".
        arguments.options_.emplace(option.name, value);
    }
    for (const QString& positional : parser.positionalArguments()) {
        arguments.positionals_.push_back(Bytes(positional));
    }
    CheckCount(command, arguments.positionals_);

    for (const TCliOption& option : command.options) {
        if (const auto value = arguments.options_.find(option.name);
            value != arguments.options_.end()) {
            // value->second is the stored text itself, so a form rewritten by the option's check
            // is what Value returns.
            CheckValue(option.name, option.value, option.minimum, option.check, value->second);
        }
    }
    for (std::size_t i = 0; i < arguments.positionals_.size(); ++i) {
        // Arguments past the last row belong to a Many and use that row: with rows N and
        // FIELD=TEXT, the fourth argument takes index min(3, 1) = 1. A row without positionals
        // never gets here with arguments, as CheckCount refused them, so size() - 1 does not wrap.
        const TCliPositional& positional =
            command.positionals[std::min(i, command.positionals.size() - 1)];
        CheckValue(Tr(positional.name), positional.value, positional.minimum, nullptr,
                   arguments.positionals_[i]);
    }
    return arguments;
}

// lead, the program and command's synopsis; a line that would grow past the help's width goes
// on under the command's first argument, an option's bracket kept whole.
QString UsageLines(const QString& lead, const TCliCommand& command) {
    QString line = lead + Latin1(CliProgram) + ' ' + Latin1(command.name);
    // One space longer than the line so far, which puts it at the column of the first argument.
    // After "usage: malvorin-cli export" (26 characters) that is 27 spaces; chopped(1) takes one
    // off again because each part brings its own leading space.
    const QString indent(line.size() + 1, ' ');
    QStringList parts;
    if (!command.positionals.empty()) {
        parts << PositionalUsage(command);
    }
    for (const TCliOption& option : command.options) {
        parts << "[" + OptionLabel(option) + "]";
    }
    QString out;
    for (const QString& part : parts) {
        // The second test stops a break when the line is still just the indent, so a part wider
        // than the help gets one line of its own and no blank line before it.
        if (line.size() + 1 + part.size() > HelpWidth && line != indent.chopped(1)) {
            out += line + '\n';
            line = indent.chopped(1);
        }
        line += ' ' + part;
    }
    return out + line + '\n';
}

std::string CommandUsage(const TCliCommand& command) {
    return UsageLines(QString::fromStdString(Tr("usage: ")), command).toStdString();
}

std::string TableUsage(std::span<const TCliCommand> table) {
    const QString first = QString::fromStdString(Tr("usage: "));
    // Measured from the translated word, so the commands line up under each other in each
    // language.
    const QString indent(first.size(), ' ');
    const QString program = Latin1(CliProgram) + ' ';
    QString out;
    for (const TCliCommand& command : table) {
        out += UsageLines(out.isEmpty() ? first : indent, command);
    }
    // With an empty table this is the first line and carries the "usage: " itself.
    out += (out.isEmpty() ? first : indent) + program + "--help | --version\n";
    return out.toStdString();
}

std::string DescribeCommands(std::span<const TCliCommand> table) {
    QString out = QString::fromStdString(Tr("Commands:")) + '\n';
    for (const TCliCommand& command : table) {
        // The synopsis is a label and is not wrapped: "export FILE [--output OUT]" is too long for
        // the 16 columns, stands alone, and the paragraph starts on the next line.
        AppendLabelled(out, Synopsis(command), Shown(command.help), CommandIndent,
                       CommandTextIndent);
        for (const TCliOption& option : command.options) {
            AppendLabelled(out, OptionLabel(option), Shown(option.help), OptionIndent,
                           OptionTextIndent);
        }
    }
    return out.toStdString();
}

std::string DescribeCommand(const TCliCommand& command) {
    // CommandUsage already ends its line, so this line feed leaves a blank line before the
    // paragraph.
    QString out = QString::fromStdString(CommandUsage(command)) + '\n';
    for (const QString& line : Wrapped(Shown(command.help), HelpWidth)) {
        out += line + '\n';
    }
    if (!command.options.empty()) {
        out += '\n' + QString::fromStdString(Tr("Options:")) + '\n';
        for (const TCliOption& option : command.options) {
            AppendLabelled(out, OptionLabel(option), Shown(option.help), AloneOptionIndent,
                           AloneOptionTextIndent);
        }
    }
    return out.toStdString();
}
