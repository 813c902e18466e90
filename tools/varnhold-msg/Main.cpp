// varnhold-msg: lists the message catalogue, decodes payloads into their JSON forms and encodes JSON forms
// into payloads, with the library's own codecs.
//
//   varnhold-msg types
//   varnhold-msg decode CONTENT-TYPE [FILE] [-o OUT] [--pretty] [--expand] [--input-encoding raw|hex|base64]
//   varnhold-msg encode CONTENT-TYPE [FILE] [-o OUT] [--output-encoding raw|hex|base64]
//   varnhold-msg convert FROM TO [FILE] [-o OUT] [--parts] [--input-encoding E] [--output-encoding E]
//   varnhold-msg vectors [--examples PAGE] [-o OUT]
//   varnhold-msg help [COMMAND]
// decode, encode and convert take --max-document-size BYTES and --max-input-size BYTES for trusted input.
//
// Exit codes: 0 success, 1 input that cannot be decoded or encoded, 2 wrong use (unknown content type or
// command, missing file, a directory, options that do not apply, raw bytes to a terminal). Every answer goes
// out through an OutputTarget: a file given with -o is written to a temporary file beside it that takes its
// name only once complete, so that the file is whole or untouched whatever fails (a full disk included). The
// answer is built in memory and written only once the command has succeeded, so nothing reaches standard
// output on failure either; raw binary+binary payloads are the exception: they are streamed (BinaryStreams),
// and standard output keeps whatever was written before a failure.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BinaryStreams.h"
#include "Catalogue.h"
#include "Commands.h"
#include "Convert.h"
#include "JsonFormErrors.h"
#include "OutputTarget.h"
#include "Pairs.h"
#include "PayloadInput.h"
#include "Progress.h"
#include "UsageError.h"
#include "Vectors.h"
#include "varnhold-messages/QX/FileIBinaryChannel.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/Limits.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Version.h"

namespace {

using namespace VarnholdMsg;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr const char* Program = "varnhold-msg";
constexpr const char* Source = "tools/varnhold-msg/Main";

// Security limit: the largest input read, in bytes, unless --max-input-size says otherwise for trusted
// input. The whole input is held in memory before it is decoded, so an endless or hostile stream must not
// make the tool take all of the machine's memory. Raw binary+binary streams are never held in memory and
// are bounded by the size a payload can announce.
constexpr std::uint64_t DefaultMaxInputSize = 256 * 1024 * 1024;

// The subcommands, for the close match of a mistyped one.
const std::vector<std::string> CommandNames = {"types", "decode", "encode", "convert", "vectors", "help"};

// The limits that the options raise for trusted input; the JSON document size goes to the library's
// QX::Limits at start-up, before anything is decoded.
struct LimitOptions {
    std::uint64_t maxDocumentSize = QX::Limits::DefaultMaxJsonDocumentSize;
    std::uint64_t maxInputSize = DefaultMaxInputSize;
};

const Catalogue::Entry& Resolve(const std::string& contentType) {
    const Catalogue& catalogue = Catalogue::GetInstance();
    if (const Catalogue::Entry* entry = catalogue.Find(contentType)) {
        return *entry;
    }
    std::string text = "unknown content type '" + contentType + "'.";
    const std::vector<const Catalogue::Entry*> matches = catalogue.Suggest(contentType);
    if (!matches.empty()) {
        text += " Did you mean:";
        for (const Catalogue::Entry* match : matches) {
            text += "\n  ";
            text += match->GetShortForm();
        }
    }
    text += "\nRun 'varnhold-msg types' to list every content type.";
    throw UsageError(text);
}

[[noreturn]] void ThrowInputTooLarge(std::uint64_t limit, unsigned int line) {
    throw QX::IOException(
        QX::UniString::Printf("Failed to read input: the input is larger than %u bytes, the limit that "
                              "--max-input-size raises.",
                              static_cast<unsigned long long>(limit)),
        Source, line);
}

// The whole input, at most `limit` bytes; a regular file (standard input redirected from one included)
// larger than that is refused before it is read.
std::string ReadInput(const std::string& path, std::uint64_t limit) {
    struct stat status;
    if ((path == "-" ? ::fstat(0, &status) : ::stat(path.c_str(), &status)) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = path == "-" ? ::lseek(0, 0, SEEK_CUR) : 0;
        if (static_cast<std::uint64_t>(status.st_size - (position > 0 ? position : 0)) > limit) {
            ThrowInputTooLarge(limit, __LINE__);
        }
    }
    std::unique_ptr<QX::FileIBinaryChannel> channel;
    if (path == "-") {
        channel = std::make_unique<QX::FileIBinaryChannel>(0);
    } else {
        try {
            channel = std::make_unique<QX::FileIBinaryChannel>(path.c_str());
        } catch (const QXException& failure) {
            throw UsageError("cannot open '" + path + "': " + failure.GetMessage().ToStdString());
        }
    }
    std::string bytes;
    std::vector<char> chunk(QX::FileIBinaryChannel::BufferSize);
    while (const unsigned int count =
               channel->Read(chunk.data(), static_cast<unsigned int>(chunk.size()), 0)) {
        if (count > limit - bytes.size()) {
            ThrowInputTooLarge(limit, __LINE__);
        }
        bytes.append(chunk.data(), count);
    }
    return bytes;
}

void WriteAll(QX::OBinaryChannel& channel, const std::string& bytes) {
    constexpr std::size_t Block = 1024 * 1024;
    for (std::size_t offset = 0; offset < bytes.size(); offset += Block) {
        const std::size_t size = std::min(Block, bytes.size() - offset);
        channel.Write(bytes.data() + offset, static_cast<unsigned int>(size));
    }
}

void PrintException(const QXException& failure, const char* lead) {
    std::cerr << lead << failure.GetName() << ": " << failure.GetMessage().ToStringView() << " [error code "
              << failure.GetErrorCode() << ", source " << failure.GetSourceFile() << "]\n";
}

void PrintFailure(const std::string& what, const QXException& failure) {
    std::cerr << Program << ": " << what << " failed:\n";
    PrintException(failure, "  ");
    bool documentTooLarge = false;
    for (const QXException* link = &failure; link != nullptr; link = link->GetCause()) {
        if (link != &failure) {
            PrintException(*link, "  caused by ");
        }
        documentTooLarge = documentTooLarge || link->GetMessage().ToStringView().starts_with(
                                                   "Failed to parse JSON: the document is larger than");
    }
    if (documentTooLarge) {
        std::cerr << Program
                  << ": --max-document-size raises the JSON document size limit for trusted input.\n";
    }
}

Commands::Encoding ToEncoding(const std::string& name) {
    return name == "hex"      ? Commands::Encoding::Hex
           : name == "base64" ? Commands::Encoding::Base64
                              : Commands::Encoding::Raw;
}

struct Arguments {
    std::string contentType;
    std::string file = "-";
    std::string output;
    bool pretty = false;
    bool expand = false;
    std::string encoding = "raw";
    // convert: the target content type, how the output is written and whether parts are converted too.
    std::string target;
    std::string outputEncoding = "raw";
    bool parts = false;

    Commands::Encoding GetEncoding() const { return ToEncoding(encoding); }
};

// The number of typing errors between two words: characters inserted, removed, replaced or swapped with
// their neighbour (the optimal string alignment distance).
std::size_t TypingDistance(const std::string& left, const std::string& right) {
    std::vector<std::vector<std::size_t>> d(left.size() + 1, std::vector<std::size_t>(right.size() + 1));
    for (std::size_t i = 0; i <= left.size(); ++i) {
        for (std::size_t j = 0; j <= right.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (left[i - 1] == right[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && left[i - 1] == right[j - 2] && left[i - 2] == right[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[left.size()][right.size()];
}

// The close match of a mistyped name among `names`: one that it starts, or the closest one at most two
// typing errors away.
std::string ClosestName(const std::string& typed, const std::vector<std::string>& names) {
    std::string best;
    std::size_t bestDistance = 3;
    for (const std::string& name : names) {
        if (typed.size() >= 2 && name.rfind(typed, 0) == 0) {
            return name;
        }
        const std::size_t distance = TypingDistance(typed, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

[[noreturn]] void ThrowUnknownCommand(const std::string& typed) {
    std::string text = "unknown command '" + typed + "'.";
    const std::string match = ClosestName(typed, CommandNames);
    if (!match.empty()) {
        text += " Did you mean '" + match + "'?";
    }
    text += "\nRun 'varnhold-msg help' to list the commands.";
    throw UsageError(text);
}

// The subcommand that a command line names: the first argument that is not an option (the tool's own
// options, --help and --version, take no value). Refuses one that is not a command, with its close match.
void CheckCommandName(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.empty() || argument[0] != '-') {
            if (std::find(CommandNames.begin(), CommandNames.end(), argument) == CommandNames.end()) {
                ThrowUnknownCommand(argument);
            }
            return;
        }
    }
}

// A FILE argument must be a file or standard input; a directory is a wrong use, not unreadable input.
void CheckInputFile(const std::string& path) {
    struct stat status;
    if (path != "-" && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw UsageError("'" + path + "' is a directory; FILE is a file, or '-' for standard input.");
    }
}

// Raw binary bytes go to a terminal only when asked for with -o -, as curl does: they are no text, and
// they can leave the terminal in a strange state.
void CheckRawOutput(const std::string& output, const std::string& ways) {
    if (output.empty() && ::isatty(1) == 1) {
        throw UsageError("refusing to write raw bytes to a terminal; " + ways +
                         ", or -o - to write them anyway.");
    }
}

void ApplyLimits(const LimitOptions& options) {
    if (options.maxDocumentSize == 0 || options.maxInputSize == 0) {
        throw UsageError("--max-document-size and --max-input-size take at least 1 byte.");
    }
    QX::Limits limits = QX::GetLimits();
    limits.maxJsonDocumentSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(options.maxDocumentSize, SIZE_MAX));
    try {
        QX::SetLimits(limits);
    } catch (const QXException& failure) {
        throw UsageError("--max-document-size: " + failure.GetMessage().ToStdString());
    }
}

// A raw payload, which passes through the tool as a stream rather than as a text in memory.
bool IsStreamed(const Catalogue::Entry& entry, const Arguments& arguments) {
    return entry.shape == Messages::MessageShape::Bytes && arguments.encoding == "raw";
}

std::unique_ptr<PayloadInput> OpenPayloadInput(const std::string& path) {
    try {
        return std::make_unique<PayloadInput>(path);
    } catch (const QXException& failure) {
        throw UsageError("cannot open '" + path + "': " + failure.GetMessage().ToStdString());
    }
}

std::unique_ptr<OutputTarget> OpenOutputTarget(const std::string& path) {
    try {
        return std::make_unique<OutputTarget>(path);
    } catch (const QXException& failure) {
        throw UsageError("cannot create '" + path + "': " + failure.GetMessage().ToStdString());
    }
}

// Writes a finished answer to `path` (standard output when empty or "-"). Throws UsageError when the file
// cannot be created, and QX::IOException (-7003) when a write, the flush, the fsync, the close or the rename
// fails; a file named `path` is then as it was.
void WriteOutput(const std::string& bytes, const std::string& path) {
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(path);
    WriteAll(output->GetChannel(), bytes);
    output->Commit();
}

void StreamDecode(const Arguments& arguments) {
    const std::unique_ptr<PayloadInput> input = OpenPayloadInput(arguments.file);
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(arguments.output);
    Progress progress(2, 0);
    BinaryStreams::Decode(input->GetChannel(), output->GetChannel(), progress);
    output->Commit();
}

void StreamConvert(const Arguments& arguments) {
    const std::unique_ptr<PayloadInput> input = OpenPayloadInput(arguments.file);
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(arguments.output);
    Progress progress(2, 0);
    BinaryStreams::Reframe(input->GetChannel(), output->GetChannel(), progress);
    output->Commit();
}

void StreamEncode(const Arguments& arguments) {
    const std::unique_ptr<PayloadInput> input = OpenPayloadInput(arguments.file);
    const auto size = static_cast<unsigned int>(input->Measure(BinaryStreams::MaxPayloadSize, 2));
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(arguments.output);
    Progress progress(2, 0);
    BinaryStreams::Encode(input->GetChannel(), size, output->GetChannel(), progress);
    output->Commit();
}

CLI::App* AddPayloadCommand(CLI::App& app, const char* name, const char* description, Arguments& arguments) {
    CLI::App* command = app.add_subcommand(name, description);
    command
        ->add_option("CONTENT-TYPE", arguments.contentType,
                     "Content type, in full or after '" + std::string(Catalogue::VendorPrefix) +
                         "' (such as boolean+binary)")
        ->required();
    command->add_option("FILE", arguments.file, "Input file; standard input when absent or '-'");
    command->add_option("-o,--output", arguments.output,
                        "Output file instead of standard output; replaced only once the answer is complete, "
                        "left as it was on failure");
    return command;
}

// The options that raise the tool's limits for input that the user trusts.
void AddLimitOptions(CLI::App* command, LimitOptions& limits) {
    command
        ->add_option(
            "--max-document-size", limits.maxDocumentSize,
            "Largest JSON document read, in bytes (default 64M, at most 2G); K, M, G are powers of 1024")
        ->transform(CLI::AsSizeValue(false));
    command
        ->add_option("--max-input-size", limits.maxInputSize,
                     "Largest input held in memory, in bytes (default 256M); K, M, G are powers of 1024")
        ->transform(CLI::AsSizeValue(false));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Inspect, encode and transcode varnhold-messages payloads.", Program);
    // The version is that of the library actually loaded, which is the one that does the work.
    app.set_version_flag(
        "--version",
        std::string(Program) + " " + Varnhold::Server::Communication::Messages::GetLibraryVersion().Text,
        "Print the version and exit");
    app.require_subcommand(1);
    app.footer(
        "Forms that do not round trip: a binary authentication-request with an empty ticket decodes, but\n"
        "its JSON form (\"ticket\":\"\") is refused by encode and by authentication-request+json, whose\n"
        "format requires a ticket.\n"
        "\n"
        "Exit codes: 0 success, 1 input that cannot be decoded or encoded, 2 wrong use.\n");
    LimitOptions limits;

    const std::vector<std::string> encodings = {"raw", "hex", "base64"};

    CLI::App* types = app.add_subcommand("types", "List every content type with its message class");
    Arguments decodeArguments;
    CLI::App* decode = AddPayloadCommand(app, "decode", "Print the JSON form of a payload", decodeArguments);
    decode->add_flag("--pretty", decodeArguments.pretty, "Indent the JSON form");
    decode->add_flag("--expand", decodeArguments.expand,
                     "Multipart only: decode each part by its own content type (see below)");
    decode->footer(
        "--expand prints {\"parts\":[{\"content-type\":\"...\",\"message\":<JSON form>},...]}: each part's\n"
        "message in its JSON form, a multipart part expanded in turn, a binary+binary part as a Base64\n"
        "string. A part's content type must be exactly one that 'types' lists, as a receiver compares\n"
        "it (the short and case-insensitive forms are for the command line only). A part whose content\n"
        "type is not, or whose bytes do not decode, fails the command; the message names the part by its\n"
        "index from 0 (2.0: the first part inside the third).\n"
        "\n"
        "The JSON form ends with a line break, as jq -c writes it; --pretty indents it. A JSON payload\n"
        "that does not parse is refused with the line and column where it went wrong.\n"
        "\n"
        "binary+binary with raw input is streamed, without the input limit (--max-input-size): the\n"
        "payload bytes are written as they arrive, and go to a terminal only with -o -. With -o the file\n"
        "appears only once the payload is complete, as for every command; on standard output a failure\n"
        "after part of the payload (input cut short, bytes left over) cannot take back what was written.\n"
        "On a terminal, a transfer that takes more than a second shows its progress on standard error.\n"
        "\n"
        "Exit codes: 0 success, 1 input that cannot be decoded, 2 wrong use.\n");
    decode
        ->add_option("--input-encoding", decodeArguments.encoding,
                     "How the payload is written: raw, hex, base64 (line breaks allowed, as base64 writes)")
        ->check(CLI::IsMember(encodings));
    AddLimitOptions(decode, limits);
    Arguments encodeArguments;
    CLI::App* encode = AddPayloadCommand(app, "encode", "Write the payload of a JSON form", encodeArguments);
    encode
        ->add_option("--output-encoding", encodeArguments.encoding,
                     "How to write the payload: raw, hex, base64")
        ->check(CLI::IsMember(encodings));
    AddLimitOptions(encode, limits);
    encode->footer(
        "A raw binary payload goes to a terminal only with -o -.\n"
        "\n"
        "binary+binary with raw output frames raw bytes as a stream, without the input limit:\n"
        "the size comes from the file, or, for a pipe, from a temporary copy of it in $TMPDIR (or /tmp);\n"
        "at most 4294967295 bytes. With -o the file appears only once the payload is complete. On a\n"
        "terminal, a transfer that takes more than a second shows its progress on standard error.\n"
        "\n"
        "Exit codes: 0 success, 1 input that cannot be encoded, 2 wrong use.\n");

    Arguments convertArguments;
    CLI::App* convert = app.add_subcommand(
        "convert", "Turn a payload into the payload of another content type of the same class");
    convert
        ->add_option("FROM", convertArguments.contentType,
                     "Content type of the input, such as boolean+binary")
        ->required();
    convert->add_option("TO", convertArguments.target, "Content type of the output, such as boolean+json")
        ->required();
    convert->add_option("FILE", convertArguments.file, "Input file; standard input when absent or '-'");
    convert->add_option("-o,--output", convertArguments.output,
                        "Output file instead of standard output; replaced only once the answer is complete, "
                        "left as it was on failure");
    convert->add_flag("--parts", convertArguments.parts,
                      "Multipart only: convert the parts to TO's format as well, recursively");
    convert
        ->add_option("--input-encoding", convertArguments.encoding,
                     "How the input payload is written: raw, hex, base64")
        ->check(CLI::IsMember(encodings));
    convert
        ->add_option("--output-encoding", convertArguments.outputEncoding,
                     "How to write the output payload: raw, hex, base64")
        ->check(CLI::IsMember(encodings));
    AddLimitOptions(convert, limits);
    convert->footer(
        "FROM and TO are two formats of one message class (binary and json); a class with one format has\n"
        "nothing to convert to, except binary+binary, which converts to itself and is streamed with raw\n"
        "input and output. A failure says which side failed: reading FROM or writing TO.\n"
        "--parts decodes each part of a multipart by its exact content type and encodes it again in TO's\n"
        "format under its class's content type in that format; a part whose class has no such format fails\n"
        "the command, naming the part by its index from 0 (2.0: the first part inside the third).\n"
        "\n"
        "Exit codes: 0 success, 1 input that cannot be converted, 2 wrong use.\n");

    std::string vectorsExamples;
    std::string vectorsOutput;
    CLI::App* vectors =
        app.add_subcommand("vectors", "Write test vectors of every content type for other implementations");
    vectors->add_option("--examples", vectorsExamples,
                        "The wire-format page (docs/wire-format.md) whose examples become valid vectors");
    vectors->add_option("-o,--output", vectorsOutput, "Output file instead of standard output");
    vectors->footer(
        "One JSON document: for every content type, payloads in hex that decode, with their JSON form, and\n"
        "payloads that the decoder refuses (cut short, a hostile count, a document of the wrong kind), with\n"
        "the exception class, code and text that the library raises and its causes.\n");

    std::string helpTopic;
    CLI::App* help = app.add_subcommand("help", "Print the help of the tool, or of one command");
    help->add_option("COMMAND", helpTopic, "The command to describe");

    try {
        CheckCommandName(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << Program << ": " << error.what() << "\n";
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help answers 0; every other complaint of the parser is a wrong use.
        return app.exit(error) == 0 ? 0 : ExitUsage;
    }

    std::string what = "types";
    try {
        ApplyLimits(limits);
        if (types->parsed()) {
            WriteOutput(Commands::Types(), "");
            return 0;
        }
        if (help->parsed()) {
            // As --help prints it (App::help would describe the help command itself, which was parsed).
            if (helpTopic.empty()) {
                WriteOutput(app.get_formatter()->make_help(&app, Program, CLI::AppFormatMode::Normal), "");
            } else if (std::find(CommandNames.begin(), CommandNames.end(), helpTopic) == CommandNames.end()) {
                ThrowUnknownCommand(helpTopic);
            } else {
                WriteOutput(app.get_subcommand(helpTopic)->help(Program), "");
            }
            return 0;
        }
        if (vectors->parsed()) {
            what = "vectors";
            std::optional<Vectors::Examples> examples;
            if (!vectorsExamples.empty()) {
                CheckInputFile(vectorsExamples);
                examples = Vectors::ReadExamples(ReadInput(vectorsExamples, limits.maxInputSize));
            }
            WriteOutput(Vectors::Generate(examples ? &*examples : nullptr), vectorsOutput);
            return 0;
        }
        if (convert->parsed()) {
            const Arguments& arguments = convertArguments;
            const Catalogue::Entry& from = Resolve(arguments.contentType);
            const Catalogue::Entry& to = Resolve(arguments.target);
            what = "convert " + std::string(from.GetShortForm()) + " " + std::string(to.GetShortForm());
            Convert::Check(from, to, arguments.parts);
            CheckInputFile(arguments.file);
            if (Pairs::IsBinary(to) && arguments.outputEncoding == "raw") {
                CheckRawOutput(arguments.output, "use -o FILE, a pipe or --output-encoding hex or base64");
            }
            if (IsStreamed(from, arguments) && arguments.outputEncoding == "raw") {
                StreamConvert(arguments);
                return 0;
            }
            const std::string input = ReadInput(arguments.file, limits.maxInputSize);
            WriteOutput(Convert::Run(from, to, Commands::DecodeText(input, arguments.GetEncoding()),
                                     arguments.parts, ToEncoding(arguments.outputEncoding)),
                        arguments.output);
            return 0;
        }
        const bool decoding = decode->parsed();
        const Arguments& arguments = decoding ? decodeArguments : encodeArguments;
        const Catalogue::Entry& entry = Resolve(arguments.contentType);
        what = std::string(decoding ? "decode " : "encode ") + std::string(entry.GetShortForm());
        if (decoding && arguments.expand && !Commands::IsMultipart(entry)) {
            throw UsageError("--expand applies to multipart content types only.");
        }
        const bool rawBytes = entry.shape == Messages::MessageShape::Bytes;
        if (decoding && arguments.pretty && rawBytes) {
            throw UsageError("--pretty applies to JSON forms only: " + std::string(entry.GetShortForm()) +
                             " decodes to raw bytes.");
        }
        CheckInputFile(arguments.file);
        if (decoding ? rawBytes : Pairs::IsBinary(entry) && arguments.encoding == "raw") {
            CheckRawOutput(arguments.output, decoding
                                                 ? "use -o FILE or a pipe"
                                                 : "use -o FILE, a pipe or --output-encoding hex or base64");
        }
        if (IsStreamed(entry, arguments)) {
            if (decoding) {
                StreamDecode(arguments);
            } else {
                StreamEncode(arguments);
            }
            return 0;
        }
        const std::string input = ReadInput(arguments.file, limits.maxInputSize);
        std::string answer;
        if (!decoding) {
            answer = Commands::Encode(entry, input, arguments.GetEncoding());
        } else {
            const std::string payload = Commands::DecodeText(input, arguments.GetEncoding());
            try {
                answer = arguments.expand ? Commands::Expand(entry, payload, arguments.pretty)
                                          : Commands::Decode(entry, payload, arguments.pretty);
            } catch (const QXException& failure) {
                // A JSON payload that does not parse, or holds a value of the wrong kind: say where.
                const std::string explanation =
                    Pairs::IsJson(entry) ? JsonFormErrors::Explain(entry, payload, failure) : std::string();
                if (explanation.empty()) {
                    throw;
                }
                JsonFormErrors::ThrowReadFailure("the " + std::string(entry.GetShortForm()) + " payload",
                                                 explanation, failure, Source);
            }
        }
        WriteOutput(answer, arguments.output);
        return 0;
    } catch (const UsageError& error) {
        std::cerr << Program << ": " << error.what() << "\n";
        return ExitUsage;
    } catch (const QXException& failure) {
        PrintFailure(what, failure);
        return ExitFailure;
    } catch (const std::exception& failure) {
        std::cerr << Program << ": " << what << " failed: " << failure.what() << "\n";
        return ExitFailure;
    }
}
