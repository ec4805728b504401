// Times the XML parsers the .xlsx reader could stand on, over the two parts
// of a workbook that can be hundreds of megabytes: the shared strings and
// the first sheet. Each parser takes the part straight out of the zip as it
// is best fed (XmlScanner asks for 1 MiB at a time, expat is handed 64 KiB
// into its own buffer, QXmlStreamReader reads a device) and does the same
// work: it visits every element and text and takes the reference (r) of
// every cell; they must count the same elements and references. Inflating
// alone is timed too, as it is part of every time.
//
//   bench_xml_parsers FILE.xlsx [RUNS]   (RUNS default 3; run_bench.sh runs
//                                         it on its LibreOffice-saved grid.xlsx)
//
// The update from a 65,534-row workbook must take under 3 s, of which
// planning the update takes about 1 s: the reader's parsing of both parts,
// with the cells' texts made, must stay well under 2 s.

#include "workbook/XmlScanner.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QXmlStreamReader>
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using orvane::workbook::XmlScanner;

namespace {

[[noreturn]] void quit(const std::string& why)
{
    std::fprintf(stderr, "bench_xml_parsers: %s\n", why.c_str());
    std::exit(1);
}

// What a parser saw of a part. Text is counted in UTF-8 bytes, by
// QXmlStreamReader in UTF-16 units.
struct Tally {
    long long elements = 0;
    long long referenceBytes = 0;
    long long text = 0;
};

class ZipPart {
public:
    ZipPart(zip_t* zip, const char* name) : m_file(zip_fopen(zip, name, 0))
    {
        if (!m_file)
            quit(std::string("cannot open the part ") + name);
    }
    ~ZipPart() { zip_fclose(m_file); }
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;
    long long read(char* into, long long size) { return zip_fread(m_file, into, zip_uint64_t(size)); }

private:
    zip_file_t* m_file;
};

Tally inflateOnly(zip_t* zip, const char* part)
{
    ZipPart in(zip, part);
    std::vector<char> chunk(64 << 10);
    Tally tally;
    for (long long got; (got = in.read(chunk.data(), (long long)chunk.size())) > 0;)
        tally.text += got;
    return tally;
}

Tally withXmlScanner(zip_t* zip, const char* part)
{
    ZipPart in(zip, part);
    XmlScanner xml([&in](char* into, long long size) { return in.read(into, size); });
    Tally tally;
    std::string text;
    for (;;) {
        switch (xml.next()) {
        case XmlScanner::Token::StartElement:
            ++tally.elements;
            if (xml.name() == "c") {
                std::string_view reference;
                xml.rawAttributes({{"r", &reference}});
                tally.referenceBytes += (long long)reference.size();
            }
            break;
        case XmlScanner::Token::Characters:
            text.clear();
            xml.appendText(text);
            tally.text += (long long)text.size();
            break;
        case XmlScanner::Token::EndElement: break;
        case XmlScanner::Token::EndDocument: return tally;
        }
    }
}

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    Tally& tally = *static_cast<Tally*>(data);
    ++tally.elements;
    const char* colon = std::strrchr(name, ':');
    if (std::strcmp(colon ? colon + 1 : name, "c") != 0)
        return;
    for (; *attributes; attributes += 2)
        if (std::strcmp(attributes[0], "r") == 0)
            tally.referenceBytes += (long long)std::strlen(attributes[1]);
}

void XMLCALL expatEnd(void*, const XML_Char*) {}

void XMLCALL expatText(void* data, const XML_Char*, int length) { static_cast<Tally*>(data)->text += length; }

Tally withExpat(zip_t* zip, const char* part)
{
    ZipPart in(zip, part);
    Tally tally;
    const int chunk = 64 << 10;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &tally);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    for (bool last = false; !last;) {
        void* buffer = XML_GetBuffer(parser, chunk);
        const long long got = buffer ? in.read(static_cast<char*>(buffer), chunk) : -1;
        if (got < 0)
            quit("expat: no buffer, or the part cannot be read");
        last = got == 0;
        if (XML_ParseBuffer(parser, int(got), last) != XML_STATUS_OK)
            quit(std::string("expat: ") + XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    return tally;
}

// A zip part as the sequential device QXmlStreamReader reads from.
class ZipPartDevice : public QIODevice {
public:
    ZipPartDevice(zip_t* zip, const char* name) : m_part(zip, name) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* into, qint64 size) override { return m_part.read(into, size); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipPart m_part;
};

Tally withQXmlStreamReader(zip_t* zip, const char* part)
{
    ZipPartDevice device(zip, part);
    QXmlStreamReader xml(&device);
    Tally tally;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++tally.elements;
            if (xml.name() == u"c")
                tally.referenceBytes += xml.attributes().value(QStringLiteral("r")).size();
            break;
        case QXmlStreamReader::Characters: tally.text += xml.text().size(); break;
        default: break;
        }
    }
    if (xml.hasError())
        quit("QXmlStreamReader: " + xml.errorString().toStdString());
    return tally;
}

struct Parser {
    const char* name;
    Tally (*scan)(zip_t*, const char*);
};

const Parser kParsers[] = {
    {"inflate only", inflateOnly},
    {"XmlScanner", withXmlScanner},
    {"expat", withExpat},
    {"QXmlStreamReader", withQXmlStreamReader},
};

const char* const kParts[] = {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        quit("usage: bench_xml_parsers FILE.xlsx [RUNS]");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    int error = 0;
    zip_t* zip = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!zip)
        quit(std::string("cannot open ") + argv[1]);
    std::map<std::string, qint64> best; // by parser: its fastest run over both parts
    Tally first[2];                     // what the first parser saw of each part
    for (int run = 1; run <= runs; ++run) {
        for (const Parser& parser : kParsers) {
            qint64 total = 0;
            Tally seen[2];
            for (int p = 0; p < 2; ++p) {
                QElapsedTimer timer;
                timer.start();
                seen[p] = parser.scan(zip, kParts[p]);
                const qint64 ms = timer.elapsed();
                total += ms;
                std::printf("run %d  %-24s  %-16s  %6lld ms  %9lld elements  %9lld reference bytes  %10lld text\n", run,
                            kParts[p], parser.name, (long long)ms, seen[p].elements, seen[p].referenceBytes,
                            seen[p].text);
                if (parser.scan == inflateOnly)
                    continue;
                if (first[p].elements == 0)
                    first[p] = seen[p];
                else if (seen[p].elements != first[p].elements || seen[p].referenceBytes != first[p].referenceBytes)
                    quit(std::string(parser.name) + " read " + kParts[p] + " differently");
            }
            std::printf("run %d  %-24s  %-16s  %6lld ms\n", run, "both parts", parser.name, (long long)total);
            const auto at = best.find(parser.name);
            if (at == best.end() || total < at->second)
                best[parser.name] = total;
        }
    }
    for (const Parser& parser : kParsers)
        std::printf("best of %d, both parts: %-16s %6lld ms\n", runs, parser.name, (long long)best[parser.name]);
    zip_discard(zip);
    return 0;
}
