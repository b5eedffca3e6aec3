// The corpus generator. Each kind of file imitates the statistics that
// matter to an LZ77 decoder: how often matches occur, how long and how far
// back they reach, and how skewed the literals are.
#include "corpus.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "random.h"

namespace bench {

namespace {

// Appends the parts in order (the elements of a braced list are evaluated
// left to right, unlike the operands of +).
void Append(std::string& out, std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) out += part;
}

// Three separate random sequences start from this value: the corpus from kSeed itself, the opcode
// table from kSeed + 1 and the small entries from kSeed + 2, so drawing more from one leaves the
// others unchanged.
constexpr uint64_t kSeed = 0x61636572656164ull; // fixed: the corpus never changes

// Words of a made-up language, shortest (and most frequent) first.
std::vector<std::string> MakeVocabulary(Random& random, uint32_t count) {
    // The sizes of these tables are the ranges of the draws below, so adding or removing an
    // element changes the vocabulary and with it the whole corpus.
    static const char* const kOnsets[] = {"",   "b",  "c",  "d",  "f",  "g",  "h",  "l",  "m",  "n",  "p",
                                          "r",  "s",  "t",  "v",  "w",  "st", "tr", "pr", "ch", "th", "sh"};
    static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ie", "ai"};
    static const char* const kCodas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "st", "ng", "ck"};
    std::vector<std::string> words;
    words.reserve(count);
    for (uint32_t rank = 0; rank < count; ++rank) {
        // Ranks 0 to 60 get one syllable, 61 to 900 two and 901 to 3500 three. Above that a draw
        // decides between three and four; the && makes that draw only for those ranks.
        int syllables = 1 + (rank > 60) + (rank > 900) + (rank > 3500 && random.Percent(50));
        std::string word;
        for (int s = 0; s < syllables; ++s) {
            word += kOnsets[random.Below(std::size(kOnsets))];
            word += kVowels[random.Below(std::size(kVowels))];
            // The last syllable takes a coda without the 30 percent draw, because || stops at the
            // first true condition. Reordering the two would use up more random numbers and change
            // every later word.
            if (s == syllables - 1 || random.Percent(30)) word += kCodas[random.Below(std::size(kCodas))];
        }
        words.push_back(word);
    }
    return words;
}

// One random sequence runs through the vocabulary and all the files, so a file's bytes depend on
// everything generated before it. An extra draw anywhere changes the rest of the corpus.
struct Generator {
    Random random{kSeed};
    // Members are initialized in the order of their declaration and this one draws from random, so
    // random must stay above it.
    std::vector<std::string> vocabulary = MakeVocabulary(random, 8000);
    // A pick is used directly as an index into vocabulary, so this range must not exceed the
    // number of words made above. Low ranks, the short words, are meant to come up most.
    ZipfPicker wordPicker{8000};
    ZipfPicker smallPicker{32};

    const std::string& Word() { return vocabulary[wordPicker.Pick(random)]; }

    // Running text wrapped at 72 columns; words recur in bursts, as topics do.
    void Prose(std::string& out, size_t size) {
        // Up to 64 words already used in this text. Drawing from them again gives the nearby
        // repetitions that a match finder picks up.
        std::vector<std::string> recent;
        size_t column = 0;
        auto put = [&](const std::string& word) {
            // The 1 stands for the space before the word. At column 66 a word of 5 letters still
            // fits (66 + 5 + 1 = 72), while one of 6 goes to the next line, where no space is
            // written because column is 0 again.
            if (column + word.size() + 1 > 72) {
                out += '\n';
                column = 0;
            } else if (column > 0) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
        };
        // The size is tested between paragraphs only, so the text usually runs past it; Fill cuts
        // off the excess.
        while (out.size() < size) {
            uint32_t sentences = random.Between(3, 8);
            for (uint32_t s = 0; s < sentences; ++s) {
                uint32_t words = random.Between(4, 22);
                for (uint32_t w = 0; w < words; ++w) {
                    std::string word = !recent.empty() && random.Percent(15) ? recent[random.Below(recent.size())] : Word();
                    // The word is remembered before it gets its capital and punctuation, so a
                    // reused word is plain lower case again. Once 64 are held, a random one is
                    // overwritten, which lets some words stay much longer than others.
                    if (recent.size() < 64) recent.push_back(word);
                    else recent[random.Below(64)] = word;
                    // Works on lower-case ASCII letters only, which the syllable tables guarantee;
                    // a word has at least one vowel, so word[0] exists.
                    if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
                    if (w + 1 == words) word += random.Percent(10) ? "?" : ".";
                    else if (random.Percent(9)) word += ",";
                    put(word);
                }
            }
            out += "\n\n";
            column = 0;
        }
    }

    std::string Identifier() {
        std::string id = Word();
        // The two draws are independent, so an identifier has one, two or three words, and a
        // second word can come from either line.
        if (random.Percent(60)) id += "_" + Word();
        if (random.Percent(20)) id += "_" + Word();
        return id;
    }

    // C-like source: includes, functions, statements built from a file's
    // own identifiers and a few global ones. The pieces of a line are
    // gathered in braced lists, whose elements are evaluated in order, so
    // that the random calls happen in the same order with every compiler.
    void Code(std::string& out, size_t size) {
        // Each source file has its own 48 names, picked with a skew, so names repeat often inside
        // a file and much less between files.
        std::vector<std::string> ids;
        for (int i = 0; i < 48; ++i) ids.push_back(Identifier());
        ZipfPicker idPicker(static_cast<uint32_t>(ids.size()));
        auto id = [&]() -> std::string { return ids[idPicker.Pick(random)]; };
        static const char* const kOps[] = {"==", "!=", "<", ">", "<=", ">=", "&"};
        static const char* const kTypes[] = {"int", "size_t", "uint32_t", "const char *", "struct buffer *", "bool"};
        auto type = [&]() -> std::string { return kTypes[random.Below(6)]; };
        auto number = [&] { return std::to_string(random.Percent(70) ? smallPicker.Pick(random) : random.Below(65536)); };
        Append(out, {"/* ", Word(), " ", Word(), ": ", Word(), " ", Word(), " ", Word(), " */\n\n"});
        for (uint32_t i = random.Between(2, 9); i > 0; --i) Append(out, {"#include <", Word(), "/", id(), ".h>\n"});
        out += "\n";
        while (out.size() < size) {
            Append(out, {"static ", type(), " ", id(), "(", type(), " ", id(), ", ", type(), " ", id(), ")\n{\n"});
            int depth = 1;
            // This counts steps, not lines written: opening a block at depth 4 or closing one at
            // depth 1 writes nothing but still uses up a step.
            for (uint32_t lines = random.Between(4, 40); lines > 0; --lines) {
                std::string indent(static_cast<size_t>(depth) * 4, ' ');
                switch (random.Below(8)) {
                case 0: Append(out, {indent, id(), " = ", id(), "(", id(), ", ", number(), ");\n"}); break;
                case 1:
                    if (depth < 4) {
                        Append(out, {indent, "if (", id(), " ", kOps[random.Below(7)], " ", number(), ") {\n"});
                        ++depth;
                    }
                    break;
                case 2:
                    if (depth < 4) {
                        Append(out, {indent, "for (i = 0; i < ", id(), "; i++) {\n"});
                        ++depth;
                    }
                    break;
                case 3:
                    if (depth > 1) {
                        // The depth drops before the brace is indented, so a block opened at 4
                        // spaces closes at 4 spaces. Depth 1 is the function body, which is closed
                        // only after the loop.
                        --depth;
                        Append(out, {std::string(static_cast<size_t>(depth) * 4, ' '), "}\n"});
                    }
                    break;
                case 4: Append(out, {indent, "/* ", Word(), " ", Word(), " ", Word(), " ", Word(), " */\n"}); break;
                case 5: Append(out, {indent, id(), "->", id(), " = ", id(), ";\n"}); break;
                case 6: Append(out, {indent, "return ", id(), ";\n"}); break;
                default: Append(out, {indent, id(), " += ", number(), ";\n"}); break;
                }
            }
            // Closes the blocks that are still open, innermost first: from depth 3 it writes
            // braces at 8 and then 4 spaces, leaving only the function body for the lines below.
            while (depth > 1) {
                --depth;
                Append(out, {std::string(static_cast<size_t>(depth) * 4, ' '), "}\n"});
            }
            out += "    return 0;\n}\n\n";
        }
    }

    // Timestamped log lines from a few hosts and services.
    void Log(std::string& out, size_t size) {
        static const char* const kHosts[] = {"alpha", "bravo", "charlie", "delta", "echo"};
        static const char* const kServices[] = {"sshd", "cron", "kernel", "nginx", "postfix", "systemd",
                                                "dbus", "named", "ntpd", "rsyslogd", "sudo", "dhclient"};
        uint64_t seconds = random.Below(86400 * 300);
        auto n = [](uint64_t value) { return std::to_string(value); };
        // Pads to two digits, 7 becoming 07, so that the timestamp keeps a fixed width.
        auto two = [](uint64_t value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
        while (out.size() < size) {
            // The clock moves on by 0 to 4 seconds a line and never goes back, so neighbouring
            // lines share most of their timestamp.
            seconds += random.Below(5);
            // The 32 ranks fold onto 12 services. The bracketed number depends on the service
            // alone, 300 + 2 * 97 = 494 for kernel, so name and number repeat together as one
            // longer match.
            uint32_t service = smallPicker.Pick(random) % 12;
            uint32_t millis = random.Below(1000);
            // Every month has 28 days here, which keeps each date valid without a calendar. When
            // 30 days have passed, 30 / 28 % 12 + 1 gives month 02 and 30 % 28 + 1 gives day 03.
            Append(out, {"2026-", two(seconds / (86400 * 28) % 12 + 1), "-", two(seconds / 86400 % 28 + 1), " ",
                         two(seconds / 3600 % 24), ":", two(seconds / 60 % 60), ":", two(seconds % 60), ".",
                         std::string(millis < 10 ? "00" : millis < 100 ? "0" : "") + n(millis), " ", kHosts[random.Below(5)],
                         " ", kServices[service], "[", n(300 + service * 97), "]: "});
            switch (random.Below(4)) {
            case 0:
                Append(out, {"connection from 10.", n(random.Below(4)), ".", n(random.Below(256)), ".", n(random.Below(256)),
                             " port ", n(1024 + random.Below(60000)), "\n"});
                break;
            case 1:
                Append(out, {"request ", Identifier(), " completed in ", n(smallPicker.Pick(random) * 3), " ms status=",
                             random.Percent(90) ? "200" : "404", " bytes=", n(random.Below(100000)), "\n"});
                break;
            case 2:
                Append(out, {"session opened for user ", Word(), " by uid=", n(smallPicker.Pick(random)), "\n"});
                break;
            default: Append(out, {Word(), " ", Word(), " ", Word(), " ", Word(), "\n"}); break;
            }
        }
    }

    // Writes the lowest bytes of value, low byte first, and drops the rest: 0x1234 in 2 bytes
    // becomes 34 12. Negative numbers arrive converted to unsigned and so come out in two's
    // complement. A count above 8 would shift by 64 bits or more, which is undefined.
    void PutLittleEndian(Bytes& out, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    // Something like a program image: instruction-like byte groups from a
    // skewed table with small operands, functions padded to 16 bytes,
    // string tables and pointer arrays.
    void MachineCode(Bytes& out, size_t size) {
        struct Opcode {
            uint8_t bytes[3];
            // How many of the three bytes are written, 1 to 3.
            uint8_t length;
            uint8_t operand; // 0 none, 1 modrm, 2 modrm+imm8, 3 modrm+disp32, 4 rel32, 5 imm32
        };
        Random tableRandom(kSeed + 1); // the same "instruction set" for every file
        std::vector<Opcode> opcodes(96);
        for (Opcode& op : opcodes) {
            op.length = static_cast<uint8_t>(tableRandom.Between(1, 3));
            // All three bytes are drawn whatever the length, and the unused ones are never
            // written. Longer opcodes then have their first byte replaced by one of two common
            // prefixes, which adds to the skew.
            for (uint8_t& b : op.bytes) b = static_cast<uint8_t>(tableRandom.Below(256));
            if (op.length > 1) op.bytes[0] = tableRandom.Percent(70) ? 0x48 : 0x0F;
            op.operand = static_cast<uint8_t>(tableRandom.Below(6));
        }
        ZipfPicker opPicker(96);
        ZipfPicker dispPicker(512);
        // A multiple of 16 below 0x1400000, so the upper four bytes of each 8-byte pointer made
        // from it are zero.
        uint64_t base = 0x400000 + random.Below(1 << 20) * 16ull;
        while (out.size() < size) {
            // Seven sections in ten are functions, two are string tables and one is a pointer
            // array.
            uint32_t section = random.Below(10);
            if (section < 7) {
                static const uint8_t kPrologue[] = {0x55, 0x48, 0x89, 0xE5, 0x41, 0x57, 0x41, 0x56, 0x53};
                // Keeps the first 4 to 9 of the nine bytes, so functions begin alike but for
                // differing lengths.
                out.insert(out.end(), kPrologue, kPrologue + random.Between(4, 9));
                for (uint32_t n = random.Between(8, 120); n > 0; --n) {
                    const Opcode& op = opcodes[opPicker.Pick(random)];
                    out.insert(out.end(), op.bytes, op.bytes + op.length);
                    // Picks lie below 32 and so touch only the low five bits: the result stays
                    // between 0xC0 and 0xDF, and a pick of 5 gives 0xC5.
                    if (op.operand >= 1 && op.operand <= 3) out.push_back(static_cast<uint8_t>(0xC0 ^ smallPicker.Pick(random)));
                    // The largest pick, 31, gives 248, which still fits the byte.
                    if (op.operand == 2) out.push_back(static_cast<uint8_t>(smallPicker.Pick(random) * 8));
                    // At most 511 * 8 = 4088, so the upper two of the four bytes are zero, as in
                    // typical small displacements.
                    if (op.operand == 3) PutLittleEndian(out, dispPicker.Pick(random) * 8, 4);
                    // Ranges from -524288 to 524287. The top byte is therefore 0x00 or 0xFF, while
                    // the low bytes are close to random.
                    if (op.operand == 4) PutLittleEndian(out, static_cast<uint32_t>(static_cast<int32_t>(random.Below(1 << 20)) - (1 << 19)), 4);
                    if (op.operand == 5) PutLittleEndian(out, random.Percent(80) ? smallPicker.Pick(random) : random.Next(), 4);
                }
                // After the return byte the file is filled up to a multiple of 16. Only the ends
                // of functions are aligned: one that follows a string table can start anywhere.
                out.push_back(0xC3);
                while (out.size() % 16 != 0) out.push_back(0xCC);
            } else if (section < 9) {
                for (uint32_t n = random.Between(4, 40); n > 0; --n) {
                    std::string s;
                    if (random.Percent(50)) s = Identifier();
                    else Append(s, {Word(), " ", Word(), " %s"});
                    out.insert(out.end(), s.begin(), s.end());
                    out.push_back(0);
                }
            } else {
                // Pointers lie 16 bytes apart above the file's base, a pick of 3 giving base + 48.
                // Frequent picks repeat whole 8-byte values.
                for (uint32_t n = random.Between(4, 64); n > 0; --n) PutLittleEndian(out, base + dispPicker.Pick(random) * 16, 8);
            }
        }
    }

    // Fixed-size records: a counter, a few type codes and flags, a value
    // that wanders, and a float whose low bits are noise.
    void Records(Bytes& out, size_t size) {
        uint32_t id = random.Below(1000000);
        int64_t value = random.Below(1 << 20);
        while (out.size() < size) {
            // A record takes 16 bytes (4 + 2 + 2 + 4 + 4), so equal fields recur at distances that
            // are multiples of 16.
            PutLittleEndian(out, id++, 4);
            PutLittleEndian(out, smallPicker.Pick(random) % 8, 2);
            PutLittleEndian(out, random.Percent(90) ? 0x0001 : 0x8001, 2);
            // A step of -1000 to 1000. The value may become negative, and its low 32 bits are what
            // is stored.
            value += static_cast<int32_t>(random.Below(2001)) - 1000;
            PutLittleEndian(out, static_cast<uint64_t>(value), 4);
            // Sign and exponent are fixed and the 23 mantissa bits random, which makes a float
            // from 1 up to but not including 2.
            PutLittleEndian(out, 0x3F800000u | (random.Next() & 0x7FFFFF), 4);
        }
    }

    // 16-bit stereo samples of a smooth, noisy signal: hard for LZ77.
    void Samples(Bytes& out, size_t size) {
        int32_t position[2] = {0, 0};
        int32_t velocity[2] = {0, 0};
        while (out.size() < size) {
            for (int channel = 0; channel < 2; ++channel) {
                // A random push of -64 to 64, less a drag and a pull back to zero. At velocity 128
                // and position 16384 these take away 128 / 64 = 2 and 16384 / 8192 = 2. Without
                // them the signal would drift to a limit and stay there.
                velocity[channel] += static_cast<int32_t>(random.Below(129)) - 64 - velocity[channel] / 64 - position[channel] / 8192;
                // Keeps the position within 16 bits, so the conversion below loses nothing.
                position[channel] = std::clamp(position[channel] + velocity[channel], -32768, 32767);
                PutLittleEndian(out, static_cast<uint16_t>(position[channel]), 2);
            }
        }
    }

    void Incompressible(Bytes& out, size_t size) {
        // The only bytes such files share; the rest is random, eight bytes at a time. A file
        // smaller than this header is cut by Fill.
        static const uint8_t kHeader[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
        out.insert(out.end(), kHeader, kHeader + sizeof kHeader);
        while (out.size() < size) PutLittleEndian(out, random.Next(), 8);
    }

    // Sizes spread evenly on a log scale from 1 KiB to 1 MiB.
    size_t FileSize() {
        // Picks a power of two first and then a point up to the next one: 4096 leads to 4096 to
        // 8191 bytes. Each doubling is equally likely, and the largest size is one byte under 1
        // MiB.
        size_t power = size_t{1} << random.Between(10, 19);
        return power + random.Below(static_cast<uint32_t>(power));
    }
};

struct Kind {
    const char* directory;
    const char* extension;
    uint32_t weight; // share within its half, in percent
    bool text;
};

// The weights of each half must add up to 100 (40 + 40 + 20 and 45 + 25 + 10 + 20), or a pick in
// GenerateCorpus could end without a kind. The directories must begin with text/ or bin/, whose
// lengths are skipped when the file name is built.
constexpr Kind kKinds[] = {
    {"text/prose", "txt", 40, true},   {"text/src", "c", 40, true},      {"text/log", "log", 20, true},
    {"bin/program", "so", 45, false},  {"bin/records", "dat", 25, false}, {"bin/samples", "wav", 10, false},
    {"bin/images", "jpg", 20, false},
};

void Fill(Generator& generator, const Kind& kind, Bytes& data, size_t size) {
    std::string ext = kind.extension;
    if (kind.text) {
        std::string text;
        if (ext == "txt") generator.Prose(text, size);
        else if (ext == "c") generator.Code(text, size);
        else generator.Log(text, size);
        data.assign(text.begin(), text.end());
    } else if (ext == "so") {
        generator.MachineCode(data, size);
    } else if (ext == "dat") {
        generator.Records(data, size);
    } else if (ext == "wav") {
        generator.Samples(data, size);
    } else {
        generator.Incompressible(data, size);
    }
    // The generators stop only once they have reached size, so this shortens and never pads. The
    // last line, record or function may be cut in the middle.
    data.resize(size);
}

} // namespace

std::vector<CorpusFile> GenerateCorpus(uint64_t totalBytes) {
    Generator generator;
    std::vector<CorpusFile> files;
    // An odd byte goes to the binary half: 7 bytes split into 3 and 4.
    uint64_t budgets[2] = {totalBytes / 2, totalBytes - totalBytes / 2}; // text, binary
    uint32_t counter = 0;
    for (int half = 0; half < 2; ++half) {
        bool text = half == 0;
        uint64_t left = budgets[half];
        while (left > 0) {
            uint32_t pick = generator.random.Below(100);
            const Kind* kind = nullptr;
            for (const Kind& k : kKinds) {
                if (k.text != text) continue;
                // Walks the weights of the half: for text, a pick of 55 is not below 40, becomes
                // 15, and 15 is below 40, so the file is source code. Kinds of the other half are
                // passed over without changing the pick.
                if (pick < k.weight) {
                    kind = &k;
                    break;
                }
                pick -= k.weight;
            }
            // The last file of a half takes just what is left, possibly a single byte, which makes
            // the total exact.
            size_t size = static_cast<size_t>(std::min<uint64_t>(generator.FileSize(), left));
            left -= size;
            ++counter;
            char name[128];
            // Up to 40 files share a numbered directory: counter 85 gives 85 / 40 = 2 and, for
            // source code, text/src/02/src-00085.c. The counter runs on through both halves, so
            // names are unique.
            std::snprintf(name, sizeof name, "%s/%02u/%s-%05u.%s", kind->directory, counter / 40 % 100,
                          kind->directory + (text ? 5 : 4), counter, kind->extension);
            CorpusFile file{name, {}};
            Fill(generator, *kind, file.data, size);
            files.push_back(std::move(file));
        }
    }
    // Since no two names are equal, the order is fully determined although std::sort is not
    // stable. Binary files come before text.
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

std::vector<CorpusFile> GenerateSmallEntries(uint32_t count) {
    Random random(kSeed + 2);
    std::vector<CorpusFile> files;
    files.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        char name[64];
        // 256 entries to a directory: entry 1000 becomes d003/entry-001000.txt.
        std::snprintf(name, sizeof name, "d%03u/entry-%06u.txt", i / 256, i);
        // The length is drawn before the letters, and 0 is possible, so some entries are empty.
        CorpusFile file{name, Bytes(random.Below(256))};
        for (uint8_t& b : file.data) b = static_cast<uint8_t>('a' + random.Below(26));
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace bench
