// make_seeds OUT SOURCE: writes the seed corpus of every fuzz target into
// OUT/<target>/, made from the test fixtures, the program's own writers (the
// helper's frames, key pairs, checksum files, server addresses) and the
// repository's own files (the worked example order, the help's contents
// file), and from real xorriso and ssh-keygen runs when they are installed.
// Each target starts from inputs of
// every kind the program meets, so a short run already reaches deep into its
// parser; a few hundred KB per target at most.
#include "convert/ColourToSrgb.h"
#include "convert/HelperFrame.h"
#include "convert/Upright.h"
#include "delivery/LabConnection.h"
#include "delivery/OrderSend.h"
#include "delivery/SshKeyPair.h"
#include "platform/JpegDecode.h"
#include "tests/convert/ConvertFixtures.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/JpegFixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <lcms2.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>

using pelmar::test::JpegKind;
using pelmar::test::makeJpeg;

namespace {

QString g_out;
int g_written = 0;

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "make_seeds: %s\n", qPrintable(what));
    std::exit(1);
}

// One seed; named by its content, so a second run writes the same files.
void seed(const char* target, const QByteArray& bytes)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(target);
    if (!QDir().mkpath(dir))
        die(QStringLiteral("cannot make %1").arg(dir));
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        die(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
    f.close();
    if (f.error() != QFileDevice::NoError)
        die(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
    ++g_written;
}

QByteArray readSource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// ------------------------------------------------------------------ JPEG

// The segment of the given marker taken out (the first one).
QByteArray withoutSegment(QByteArray jpeg, quint8 marker)
{
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const int len = (quint8(jpeg[i + 2]) << 8) | quint8(jpeg[i + 3]);
        if (quint8(jpeg[i + 1]) == marker)
            return jpeg.remove(i, 2 + len);
        if (quint8(jpeg[i + 1]) == 0xDA)
            break;
        i += 2 + len;
    }
    return jpeg;
}

// The frame header's marker and sample precision changed: a 12-bit, a
// lossless or a hierarchical picture as far as the header goes.
QByteArray withFrame(QByteArray jpeg, quint8 marker, quint8 precision)
{
    qsizetype i = 2;
    while (i + 5 <= jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const quint8 m = quint8(jpeg[i + 1]);
        if (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA) {
            jpeg[i + 1] = char(marker);
            jpeg[i + 4] = char(precision);
            return jpeg;
        }
        i += 2 + ((quint8(jpeg[i + 2]) << 8) | quint8(jpeg[i + 3]));
    }
    return jpeg;
}

// A segment of the given marker put right after the start marker.
QByteArray withSegment(const QByteArray& jpeg, quint8 marker, const QByteArray& payload)
{
    QByteArray s("\xFF", 1);
    s.append(char(marker)).append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    return jpeg.left(2) + s + payload + jpeg.mid(2);
}

// An ICC profile of the given size: a header as the format lays it out,
// one tag, the rest filler.
QByteArray iccProfile(int size)
{
    QByteArray p(size, '\0');
    auto put32 = [&p](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            p[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
    };
    put32(0, quint32(size));
    p.replace(4, 4, "lcms");
    put32(8, 0x02100000);
    p.replace(12, 4, "mntr");
    p.replace(16, 4, "RGB ");
    p.replace(20, 4, "XYZ ");
    p.replace(36, 4, "acsp");
    put32(128, 1);
    p.replace(132, 4, "desc");
    put32(136, 144);
    put32(140, quint32(size - 144));
    for (int i = 144; i < size; ++i)
        p[i] = char(i * 7);
    return p;
}

struct NamedJpeg
{
    const char* what;
    QByteArray bytes;
};

// Every kind of JPEG the program meets, small enough to decode in well under
// a millisecond.
std::vector<NamedJpeg> jpegs()
{
    std::vector<NamedJpeg> out;
    auto kind = [](auto change) {
        JpegKind k;
        change(k);
        return k;
    };
    const QByteArray baseline = makeJpeg(48, 32, JpegKind {});
    out.push_back({"baseline 4:2:0", baseline});
    out.push_back({"4:4:4", makeJpeg(40, 24, kind([](JpegKind& k) { k.lumaH = k.lumaV = 1; }))});
    out.push_back({"4:2:2", makeJpeg(40, 24, kind([](JpegKind& k) { k.lumaV = 1; }))});
    out.push_back({"4:4:0", makeJpeg(40, 24, kind([](JpegKind& k) { k.lumaH = 1; }))});
    out.push_back({"odd size", makeJpeg(17, 9, JpegKind {})});
    out.push_back({"one pixel", makeJpeg(1, 1, JpegKind {})});
    out.push_back({"portrait", makeJpeg(24, 40, JpegKind {})});
    out.push_back({"quality 100", makeJpeg(32, 32, kind([](JpegKind& k) { k.quality = 100; }))});
    out.push_back({"quality 5", makeJpeg(32, 32, kind([](JpegKind& k) { k.quality = 5; }))});
    out.push_back({"optimized", makeJpeg(48, 32, kind([](JpegKind& k) { k.optimized = true; }))});
    out.push_back({"progressive", makeJpeg(48, 32, kind([](JpegKind& k) { k.progressive = true; }))});
    out.push_back({"progressive 4:4:4", makeJpeg(33, 17, kind([](JpegKind& k) {
                                                     k.progressive = true;
                                                     k.lumaH = k.lumaV = 1;
                                                 }))});
    out.push_back({"greyscale", makeJpeg(48, 32, kind([](JpegKind& k) { k.colour = JpegKind::Grey; }))});
    out.push_back({"greyscale progressive", makeJpeg(48, 32, kind([](JpegKind& k) {
                                                         k.colour = JpegKind::Grey;
                                                         k.progressive = true;
                                                     }))});
    const QByteArray cmyk = makeJpeg(32, 24, kind([](JpegKind& k) { k.colour = JpegKind::Cmyk; }));
    out.push_back({"CMYK (Adobe)", cmyk});
    out.push_back({"CMYK without Adobe marker", withoutSegment(cmyk, 0xEE)});
    out.push_back({"YCCK", makeJpeg(32, 24, kind([](JpegKind& k) { k.colour = JpegKind::Ycck; }))});
    out.push_back({"CMYK progressive", makeJpeg(32, 24, kind([](JpegKind& k) {
                                                    k.colour = JpegKind::Cmyk;
                                                    k.progressive = true;
                                                }))});
    out.push_back({"restart every row", makeJpeg(64, 48, kind([](JpegKind& k) { k.restartRows = 1; }))});
    out.push_back({"restart, progressive", makeJpeg(64, 48, kind([](JpegKind& k) {
                                                        k.restartRows = 1;
                                                        k.progressive = true;
                                                    }))});
    out.push_back({"arithmetic", makeJpeg(48, 32, kind([](JpegKind& k) { k.arithmetic = true; }))});
    out.push_back({"arithmetic progressive", makeJpeg(48, 32, kind([](JpegKind& k) {
                                                          k.arithmetic = true;
                                                          k.progressive = true;
                                                      }))});
    out.push_back({"arithmetic with restarts", makeJpeg(48, 32, kind([](JpegKind& k) {
                                                            k.arithmetic = true;
                                                            k.restartRows = 1;
                                                        }))});
    out.push_back({"ICC profile", makeJpeg(32, 24, kind([](JpegKind& k) { k.icc = iccProfile(560); }))});
    // Longer than one APP2 segment: split in two, and skipped past the
    // reading buffer.
    out.push_back({"long ICC profile", makeJpeg(16, 16, kind([](JpegKind& k) { k.icc = iccProfile(70000); }))});

    // EXIF: every orientation, both byte orders, with and without a
    // thumbnail, values outside 1..8, no orientation at all.
    const QByteArray thumbnail = makeJpeg(16, 12, JpegKind {});
    for (int o = 0; o <= 9; ++o) {
        out.push_back({"EXIF orientation", pelmar::test::withApp1(baseline, pelmar::test::exifBlock(o))});
        if (o >= 1 && o <= 8)
            out.push_back(
                {"EXIF orientation, Motorola",
                 pelmar::test::withApp1(makeJpeg(24, 16, JpegKind {}), pelmar::test::exifBlock(o, {}, true))});
    }
    out.push_back({"EXIF thumbnail",
                   pelmar::test::withApp1(makeJpeg(64, 48, JpegKind {}), pelmar::test::exifBlock(6, thumbnail))});
    out.push_back(
        {"EXIF thumbnail, no orientation",
         pelmar::test::withApp1(makeJpeg(64, 48, JpegKind {}), pelmar::test::exifBlock(-1, thumbnail, true))});
    // Left behind by an editor that turned the picture: not used.
    out.push_back({"EXIF thumbnail of another shape",
                   pelmar::test::withApp1(makeJpeg(48, 64, JpegKind {}), pelmar::test::exifBlock(1, thumbnail))});
    out.push_back({"EXIF and ICC",
                   pelmar::test::withApp1(makeJpeg(32, 24, kind([](JpegKind& k) {
                                                       k.icc = iccProfile(400);
                                                       k.progressive = true;
                                                   })),
                                          pelmar::test::exifBlock(8))});
    out.push_back({"comment", withSegment(baseline, 0xFE, "Pelmar teszt megjegyzés")});
    out.push_back({"empty APP1", withSegment(baseline, 0xE1, QByteArray("Exif\0\0", 6))});

    // Truncated at every stage, padded, followed by garbage.
    for (const double part : {0.05, 0.2, 0.5, 0.9})
        out.push_back({"truncated", baseline.left(qsizetype(baseline.size() * part))});
    const QByteArray progressive = makeJpeg(48, 32, kind([](JpegKind& k) { k.progressive = true; }));
    out.push_back({"progressive truncated", progressive.left(progressive.size() / 2)});
    out.push_back({"without end marker", baseline.left(baseline.size() - 2)});
    out.push_back({"padded with zeros", makeJpeg(32, 24, 6000)});
    QByteArray garbage = baseline;
    for (int i = 0; i < 300; ++i)
        garbage.append(char(i * 37 + 11));
    out.push_back({"garbage after the end", garbage});
    out.push_back({"two pictures", baseline + thumbnail});
    // Past the decoder's limit of scans, however small.
    out.push_back(
        {"too many scans",
         pelmar::test::withRepeatedFirstScan(pelmar::test::makeProgressiveJpeg(16, 16), pelmar::jpeg::kMaxScans + 10)});

    // Headers that claim what the data does not hold.
    out.push_back({"huge", pelmar::test::withDeclaredSize(baseline, 30000, 30000)});
    out.push_back({"huge progressive", pelmar::test::withDeclaredSize(progressive, 20000, 20000)});
    out.push_back({"zero width", pelmar::test::withDeclaredSize(baseline, 0, 32)});
    out.push_back({"12-bit", withFrame(baseline, 0xC1, 12)});
    out.push_back({"lossless", withFrame(baseline, 0xC3, 8)});
    out.push_back({"hierarchical", withFrame(baseline, 0xC5, 8)});
    out.push_back({"start marker only", QByteArray("\xFF\xD8", 2)});
    out.push_back({"start and end", QByteArray("\xFF\xD8\xFF\xD9", 4)});
    return out;
}

// Files of the other kinds a picture may be, by their headers.
std::vector<std::pair<int, QByteArray>> otherPictures()
{
    // Indexes into fuzz_picture_check's name endings.
    enum { Jpg = 0, Jpeg = 1, JpgUpper = 2, Tif = 4, Tiff = 5, TifUpper = 6, Bmp = 7, Dib = 8, Ico = 9, Gif = 10 };
    enum { Emf = 11, Wmf = 12, Png = 13, NoExtension = 14, Jp = 15 };
    QByteArray bmp("BM");
    bmp.append(QByteArray(60, '\x01'));
    QByteArray emf("\x01\0\0\0", 4);
    emf.append(QByteArray(36, '\0')).append(" EMF").append(QByteArray(40, '\0'));
    const QByteArray baseline = makeJpeg(48, 32, JpegKind {});
    return {
        {Tif, QByteArray("II*\0\x08\0\0\0", 8)},
        {Tiff, QByteArray("MM\0*\0\0\0\x08", 8)},
        {TifUpper, baseline},
        {Bmp, bmp},
        {Bmp, "BM"},
        {Dib, bmp},
        {Ico, QByteArray("\0\0\1\0\1\0\x10\x10", 8)},
        {Ico, QByteArray("\0\0\2\0", 4)},
        {Gif, QByteArray("GIF89a\x01\0\x01\0", 10)},
        {Gif, "GIF87a"},
        {Gif, "GIF90a"},
        {Emf, emf},
        {Emf, emf.left(20)},
        {Wmf, QByteArray("\xD7\xCD\xC6\x9A\0\0", 6)},
        {Wmf, QByteArray("\x01\0\x09\0", 4)},
        {Png, "\x89PNG\r\n\x1a\n"},
        {NoExtension, baseline},
        {Jp, baseline},
        {Jpeg, baseline},
        {JpgUpper, makeJpeg(1600, 8, JpegKind {})}, // wide enough for the 10x15 minimum one way
        {Jpg, QByteArray()},
        {Jpg, "GIF89a"},
        {Jpg, QByteArray(5000, '\0')},
    };
}

void jpegSeeds()
{
    int i = 0;
    for (const NamedJpeg& j : jpegs()) {
        // The decoder's first byte picks the scale and the way in, or the
        // list's thumbnail (8); the check's picks the name ending (0: ".jpg").
        seed("fuzz_jpeg_decode", char(i % 8) + j.bytes);
        if (QByteArray(j.what).startsWith("EXIF") || i % 4 == 0)
            seed("fuzz_jpeg_decode", char(8 | (i % 8)) + j.bytes);
        seed("fuzz_picture_check", char(0) + j.bytes);
        ++i;
    }
    for (const auto& [suffix, bytes] : otherPictures())
        seed("fuzz_picture_check", char(suffix) + bytes);
}

// -------------------------------------------------------- order description

QByteArray json(const QJsonObject& o, bool compact = true)
{
    return QJsonDocument(o).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

void orderSeeds(const QString& source)
{
    const QByteArray exampleText = readSource(source + QStringLiteral("/examples/order.json"));
    const QJsonObject example = QJsonDocument::fromJson(exampleText).object();
    if (example.isEmpty())
        die(QStringLiteral("examples/order.json holds no order"));
    auto order = [](const QByteArray& bytes) { seed("fuzz_order_job", bytes); };
    order(exampleText);
    order(json(example));

    auto with = [&](const QString& key, const QJsonValue& v) {
        QJsonObject o = example;
        if (v.isUndefined())
            o.remove(key);
        else
            o[key] = v;
        return json(o);
    };
    auto in = [&](const QString& object, const QString& key, const QJsonValue& v) {
        QJsonObject inner = example[object].toObject();
        inner[key] = v;
        return with(object, inner);
    };
    auto picture = [&](const QString& key, const QJsonValue& v) {
        QJsonArray pics = example["pictures"].toArray();
        QJsonObject p = pics[0].toObject();
        if (v.isUndefined())
            p.remove(key);
        else
            p[key] = v;
        pics[0] = p;
        return with(QStringLiteral("pictures"), pics);
    };

    // Every key in every form it may take.
    order(in("partner", "UserID", 123));
    order(in("partner", "UserID", QJsonValue::Null));
    order(in("partner", "UserIrsz", "123456"));
    order(in("customer", "VevoNev", "Árvíztűrő Tükörfúrógép Kft."));
    order(in("customer", "VevoIrsz", "H-1234"));
    order(with("TasakNo", 45));
    order(with("TasakNo", 0));
    order(with("TasakNo", 999999));
    order(with("TasakNo", QJsonValue::Null));
    order(with("BaseFolder", QJsonValue::Undefined));
    order(with("BaseFolder", "/tmp/Rendelések/"));
    order(with("date", QJsonValue::Undefined));
    order(with("date", QJsonValue::Null));
    order(with("date", "2024-02-29"));
    order(with("CDIndex", false));
    order(with("CD", "750"));
    order(with("CD", " -5"));
    order(with("CD", QJsonValue::Null));
    order(with("Megj", "Kérjük gyorsan"));
    order(with("prices", QJsonArray()));
    order(with("pictures", QJsonArray()));
    order(picture("fill", QJsonValue::Undefined));
    order(picture("quantity", QJsonValue::Undefined));
    order(picture("quantity", 0));
    order(picture("quantity", 1000));
    order(picture("size", "10X15"));
    order("{}");
    order("{\"partner\": {\"UserID\": \"1\"}, \"pictures\": [{\"path\": \"/a.jpg\"}]}");
    order("{\"Megj\": \"\\u00c1rv\\u00edzt\\u0171r\\u0151 \\\"id\\u00e9zet\\\" \\\\ \\/ \\b\\f\"}");

    // A long order: many pictures and sizes.
    {
        QJsonObject o = example;
        QJsonArray prices;
        for (int s = 0; s < 20; ++s)
            prices.append(QStringLiteral("%1x%2|%3|%4x%5|%6x%7")
                              .arg(9 + s)
                              .arg(13 + s)
                              .arg(100 + 10 * s)
                              .arg(1200 + s)
                              .arg(1800 + s)
                              .arg(800 + s)
                              .arg(1200 + s));
        QJsonArray pics;
        for (int p = 0; p < 300; ++p)
            pics.append(QJsonObject {{"path", QStringLiteral("/tmp/kepek/IMG_%1.JPG").arg(p, 4, 10, QLatin1Char('0'))},
                                     {"size", QStringLiteral("%1x%2").arg(9 + p % 20).arg(13 + p % 20)},
                                     {"fill", p % 3 ? "fill" : "fit"},
                                     {"quantity", 1 + p % 7}});
        o["prices"] = prices;
        o["pictures"] = pics;
        order(json(o, false));
    }

    // Every refusal.
    const QByteArray refusals[] = {
        "",
        " \n null \n",
        "5",
        "{\"partner\": ",
        "[1, 2]",
        "\"text\"",
        QByteArray(200, '{'),
        "\xff\xfe garbage",
        "{\"TasakNo\": \"000001\", \"TasakNo\": \"000002\"}",
        "{\"pictures\": [{\"path\": \"/a.jpg\", \"p\\u0061th\": \"/b.jpg\"}]}",
        "{\"partner\": {\"UserNev\": \"a\", \"UserNev\": \"b\"}}",
        picture("path", QString("/usr/bin/bash") + QChar(0) + ".tif"),
        in("partner", "UserNev", "Minta\r\nÜzletszám: 999"),
        with("prices", QJsonArray {"9x13|120|1200x1800|800x1200", "10x15\t|150"}),
        with("BaseFolder", "/tmp/\x1b[2J"),
        with("CD", "abc"),
        with("CD", "500 Ft"),
        with("CD", 2.5),
        with("date", ""),
        with("date", "2004-02-30"),
        with("date", "15.03.2004"),
        with("date", "２００４-03-15"),
        with("Pictures", QJsonArray()),
        with("partner", "123"),
        in("partner", "UserID", true),
        in("partner", "Telefon", "1"),
        in("customer", "VevoCim", QJsonArray()),
        with("customer", 5),
        with("Megj", 5),
        with("TasakNo", "12345"),
        with("TasakNo", "12a456"),
        with("TasakNo", " 12345"),
        with("TasakNo", 1234567),
        with("TasakNo", 1.5),
        with("TasakNo", -1),
        with("TasakNo", true),
        with("CDIndex", "true"),
        with("prices", "9x13|120"),
        with("prices", QJsonArray {1}),
        with("prices", QJsonArray {"9x13|120|1x1|1x1", "10x15|1|1x1|1x1", "9X13|90|1x1|1x1"}),
        with("pictures", QJsonObject()),
        with("pictures", QJsonArray {"a.jpg"}),
        picture("fill", "crop"),
        picture("fill", 1),
        picture("quantity", 1001),
        picture("quantity", -1),
        picture("quantity", "2"),
        picture("quantity", 2.5),
        picture("path", ""),
        picture("path", QJsonValue::Undefined),
        picture("extra", 1),
    };
    for (const QByteArray& r : refusals)
        order(r);
}

// ------------------------------------------------------------ help contents

void helpSeeds(const QString& source)
{
    const QByteArray toc = readSource(source + QStringLiteral("/help/toc.hhc"));
    auto help = [](const QByteArray& bytes) { seed("fuzz_help_contents", bytes); };
    help(toc);
    help(toc.left(toc.size() / 2));
    // The same contents in code page 1250, as an old help compiler writes
    // them.
    QStringEncoder cp1250("windows-1250");
    if (cp1250.isValid())
        help(cp1250.encode(QString::fromUtf8(toc)));
    help(QByteArray(toc).toUpper());
    help("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A &lt;b&gt; &amp; &quot;c&quot; "
         "&#39;d&#39;\"><param name=\"Local\" value=\"a&amp;b.html\"></OBJECT></UL>");
    help("<ul><ul><ul><li><object type = \"text/sitemap\"><param  name = \"name\"  value = \"Mély\"></object>"
         "</ul></ul></ul></ul></ul><object type=\"text/sitemap\"><param name=\"Local\" value=\"x.html\"></object>");
    help("<OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"nem bejegyzés\"></OBJECT>"
         "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"\"></OBJECT>"
         "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"nyitva\">");
    help("</UL></UL><UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"a\"></OBJECT></OBJECT>");
    help(QByteArray("\xEF\xBB\xBF<UL>\xC1rv\xEDz</UL>\xFF", 20));
    QByteArray nested;
    for (int i = 0; i < 200; ++i)
        nested += "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + QByteArray::number(i)
            + "\"><param name=\"Local\" value=\"p" + QByteArray::number(i) + ".html\"></OBJECT>";
    help(nested);
    // The topic pages, whose text is decoded the same way.
    for (const char* page : {"index.html", "disc.html"})
        help(readSource(source + QStringLiteral("/help/") + QLatin1String(page)));
}

// --------------------------------------------------------- xorriso's output

// What a program prints when run (merged channels, in the C locale);
// nothing when it cannot run here.
QByteArray runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return {};
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return p.readAll();
}

// What xorriso prints when run, as the disc writer reads it.
QByteArray runXorriso(const QStringList& args)
{
    return runProgram(QStringLiteral("xorriso"), QStringList {QStringLiteral("-no_rc")} + args);
}

void discSeeds()
{
    auto disc = [](const QByteArray& bytes) { seed("fuzz_disc_output", bytes); };
    // The drive list.
    disc("0  -dev '/dev/sr0' rwrw-- :  'HL-DT-ST' 'DVDRAM GH24NSD1'\n"
         "1  -dev '/dev/sr1' -w---- :  'ASUS    ' 'DRW-24D5MT      '\n");
    disc("xorriso : SORRY : No drives found\n");
    disc("0  -dev '/dev/sr0");
    disc("0  -dev '' rwrw-- : '' ''\n");
    // Writing: the pacifier lines, the end.
    disc("xorriso : UPDATE : Writing:      69213s   35.1%   fifo   9%  buf  50%  421.2xD\n"
         "xorriso : UPDATE : Writing:  12s 135.0%\n"
         "xorriso : UPDATE : Writing:  12s  -3.0%\n"
         "xorriso : UPDATE : Writing: 1s 100%\n"
         "xorriso : UPDATE : 5 files added in 1 seconds\n"
         "xorriso : UPDATE : fifo 35%\n");
    // The problems, one of each heading.
    const char* problems[] = {
        "libburn : FAILURE : No space left on device",
        "libisofs: FAILURE : Image size exceeds free space on media",
        "xorriso : FAILURE : Cannot acquire drive 'stdio:/x'",
        "libisofs: FAILURE : Access to file is not allowed",
        "xorriso : SORRY : Cannot open file '/a' : Permission denied",
        "xorriso : FAILURE : Grafting failed",
        "libburn : SORRY : Medium not present, tray closed",
        "libburn : FAILURE : No suitable media detected",
        "libburn : FAILURE : No writeable media",
        "libburn : FAILURE : Unsuitable media detected. Profile 0008h  CD-ROM",
        "libburn : FAILURE : Unsuitable drive and medium combination",
        "libburn : FAILURE : Medium not properly formatted",
        "xorriso : FAILURE : -indev differs from -outdev and -outdev media is not blank",
        "libburn : FAILURE : Drive offers closed media",
        "libburn : FATAL : Closed or not recordable",
        "xorriso : ABORT : No disc",
        "xorriso : MISHAP : cannot read",
    };
    for (const char* line : problems)
        disc(QByteArray(line) + "\nxorriso : aborting : -abort_on 'FAILURE' encountered 'FAILURE'\n");
    // The comparison report.
    disc("d '/tmp/src' (DISK) : st_mtime :  Dec  9 04:50  <>  Dec  9 04:50      diff= 7 s\n"
         "d '/tmp/src' (DISK) : st_ctime :  Dec  9 04:50  <>  Dec  9 04:50      diff= 7 s\n"
         "- '/tmp/src/g' (DISK) : st_mode  :  0000600  <>  0000644\n"
         "- '/tmp/src/g' (DISK) : ACL  :  x\n- '/tmp/src/g' (ISO) : xattr :  y\n"
         "Differences detected.\n");
    disc("- '/tmp/src/a b/\xC5\x91z.txt' (DISK) : st_size  :  8  <>  6      diff= 2\n"
         "- '/tmp/src/a b/\xC5\x91z.txt' (DISK) : content  :  differs by at least 2 bytes. First at 6\n"
         "- '/tmp/src/a' (DISK) : type     :  regular_file  <>  directory\n"
         "? '/tmp/src/a/f' (DISK) : cannot lstat() : Not a directory\n"
         "? '/extra'  (ISO) : cannot find this file in ISO image\n"
         "Differences detected.\n");
    disc("- '/unterminated (DISK) : content");
    // Folder names for the volume id.
    disc("/home/x/Dokumentumok/Pelmar-20040315-000123/");
    disc("/x/\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p rendel\xC3\xA9s: "
         "2024");
    disc("/x/\xE6\x97\xA5\xE6\x9C\xAC");
    disc("/");

    // The real thing, when xorriso is here: the drive list, a whole write of
    // an image with its pacifier, a comparison that finds differences, and
    // failures.
    QTemporaryDir tmp;
    if (!tmp.isValid() || runXorriso({QStringLiteral("-version")}).isEmpty())
        return;
    const QString src = tmp.filePath(QStringLiteral("Pelmar-20040315-000123"));
    QDir().mkpath(src + QStringLiteral("/13x18-fill-1"));
    QFile a(src + QStringLiteral("/13x18-fill-1/kép 1.JPG"));
    if (!a.open(QIODevice::WriteOnly) || a.write(makeJpeg(16, 16, JpegKind {})) <= 0)
        die(QStringLiteral("cannot write %1").arg(a.fileName()));
    a.close();
    const QString image = tmp.filePath(QStringLiteral("lemez.iso"));
    const QStringList common = {QStringLiteral("-abort_on"),    QStringLiteral("FAILURE"),
                                QStringLiteral("-return_with"), QStringLiteral("SORRY"),
                                QStringLiteral("32"),           QStringLiteral("-report_about"),
                                QStringLiteral("UPDATE"),       QStringLiteral("-local_charset"),
                                QStringLiteral("UTF-8"),        QStringLiteral("-pacifier"),
                                QStringLiteral("interval=0.25")};
    disc(runXorriso({QStringLiteral("-devices")}));
    disc(runXorriso(common
                    + QStringList {QStringLiteral("-outdev"), QStringLiteral("stdio:") + image,
                                   QStringLiteral("-volid"), QStringLiteral("PELMAR"), QStringLiteral("-joliet"),
                                   QStringLiteral("on"), QStringLiteral("-map"), src, QStringLiteral("/"),
                                   QStringLiteral("-commit"), QStringLiteral("-end")}));
    disc(runXorriso(common
                    + QStringList {QStringLiteral("-indev"), QStringLiteral("stdio:") + image,
                                   QStringLiteral("-compare_r"), src, QStringLiteral("/"), QStringLiteral("-end")}));
    QFile b(src + QStringLiteral("/új.txt"));
    if (!b.open(QIODevice::WriteOnly) || b.write("más") <= 0)
        die(QStringLiteral("cannot write %1").arg(b.fileName()));
    b.close();
    disc(runXorriso(common
                    + QStringList {QStringLiteral("-indev"), QStringLiteral("stdio:") + image,
                                   QStringLiteral("-compare_r"), src, QStringLiteral("/"), QStringLiteral("-end")}));
    disc(runXorriso(common
                    + QStringList {QStringLiteral("-outdev"),
                                   QStringLiteral("stdio:") + tmp.filePath(QStringLiteral("nincs/x.iso")),
                                   QStringLiteral("-map"), tmp.filePath(QStringLiteral("nincs")), QStringLiteral("/"),
                                   QStringLiteral("-commit"), QStringLiteral("-end")}));
    disc(runXorriso(common
                    + QStringList {QStringLiteral("-outdev"), QStringLiteral("/dev/sr9"), QStringLiteral("-commit"),
                                   QStringLiteral("-end")}));
}

// ------------------------------------------------------------- price lines

void priceSeeds(const QString& source)
{
    auto price = [](const QByteArray& bytes) { seed("fuzz_price_data", bytes); };
    // The price entries of the worked example, as the price file lists them.
    const QJsonObject example
        = QJsonDocument::fromJson(readSource(source + QStringLiteral("/examples/order.json"))).object();
    QByteArray list;
    for (const QJsonValue& v : example["prices"].toArray())
        list += v.toString().toUtf8() + '\n';
    price(list);
    price(list + "CD=500\nTeszt=7\ncd=abc\n");
    price("9x13|120|1200x1800|800x1200");
    price("10x15|150|");
    price("13x18|-2147483648|x|1000x");
    price("20x30|2147483648|1x1|1x1|extra");
    price("|||");
    price("  +42");
    price("-0");
    price("12a");
    price("1500x2100");
    price("x");
    price("CD=  900");
    price("\x0d\x0a\x09 \x01 Összesen \x7f");
    price("\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p \xE2\x82\xAC "
          "\xE2\x80\x9E\xE2\x80\x9D");
    price("\xF0\x9F\x93\xB7 \xE2\x9C\x93 \xED\xA0\x80");
    price(QByteArray("\x81\x83\x88\x90\x98\x8A\x9A\xA0\xFF", 9));
    price("9x13|120|1200x1800|800x1200\n9X13|90|1x1|1x1\n10x15|1|1x1|1x1");
}

// ------------------------------------------------- phone picture conversion

// fuzz_convert's first byte: which of its readers the rest goes to.
enum ConvertReader : char { Frame = 0, Exif = 1, Icc = 2, Turn = 3, Decode = 4 };

void convertSeed(ConvertReader reader, const QByteArray& bytes)
{
    seed("fuzz_convert", char(reader) + bytes);
}

QByteArray bytesOf(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

std::vector<std::uint8_t> vectorOf(const QByteArray& b)
{
    return {b.begin(), b.end()};
}

void frameSeeds()
{
    using namespace pelmar::convert;
    Fields request;
    request.insert(ReqSource, "/home/bolt/Képek/IMG_0001.HEIC");
    request.insert(ReqOutput, "/home/bolt/.cache/pelmar/converted/ab12/IMG_0001.jpg.part");
    request.insert(ReqMaxFileBytes, QByteArray::number(256LL << 20));
    request.insert(ReqMaxSide, "16384");
    request.insert(ReqMaxPixels, "200000000");
    const QByteArray whole = encodeFrame(request);
    convertSeed(Frame, whole);
    convertSeed(Frame, whole + encodeFrame(request)); // the next one behind it
    Fields ok;
    ok.insert(AnsOk, "1");
    ok.insert(AnsWidth, "4032");
    ok.insert(AnsHeight, "3024");
    convertSeed(Frame, encodeFrame(ok));
    Fields refused;
    refused.insert(AnsOk, "0");
    refused.insert(AnsMessage, "A HEIF-kép sérült vagy nem olvasható: Invalid input: No 'ftyp' box.");
    convertSeed(Frame, encodeFrame(refused));
    convertSeed(Frame, encodeFrame({}));
    Fields odd;
    odd.insert(0, {});
    odd.insert(255, QByteArray("\0\xff\n", 3));
    odd.insert(ReqSource, QByteArray("/a/b\nc.heic", 11));
    convertSeed(Frame, encodeFrame(odd));
    // Cut short at every stage, and the broken ones the helper must refuse.
    for (const qsizetype n : {3, 7, 8, 12, 40})
        convertSeed(Frame, whole.left(n));
    QByteArray longField = whole;
    longField[9] = char(0x7f);
    convertSeed(Frame, longField);
    QByteArray twice = encodeFrame(ok);
    twice.append(twice.mid(8));
    twice[4] = char(twice.size() - 8);
    convertSeed(Frame, twice);
    convertSeed(Frame, QByteArray("PMC1\xff\xff\xff\x7f", 8));
    convertSeed(Frame, QByteArray("PMC1\x02\0\0\0\x01\0", 10));
    convertSeed(Frame, "PMC2");
}

// EXIF as a phone writes it: orientation, the pixel size in the EXIF IFD (as
// SHORT or LONG), date and camera.
QByteArray phoneExif(int orientation, bool bigEndian, ExifFormat sizeFormat)
{
    ExifData* data = exif_data_new();
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    const ExifByteOrder order = bigEndian ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL;
    exif_data_set_byte_order(data, order);
    auto add = [&](ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned size) {
        ExifEntry* e = exif_entry_new();
        e->tag = tag;
        e->format = format;
        e->components = format == EXIF_FORMAT_ASCII ? size : 1;
        e->size = size;
        e->data = static_cast<unsigned char*>(std::calloc(1, size));
        exif_content_add_entry(data->ifd[ifd], e);
        return e;
    };
    auto number = [&](ExifIfd ifd, ExifTag tag, ExifFormat format, std::uint32_t v) {
        ExifEntry* e = add(ifd, tag, format, format == EXIF_FORMAT_SHORT ? 2 : 4);
        if (format == EXIF_FORMAT_SHORT)
            exif_set_short(e->data, order, ExifShort(v));
        else
            exif_set_long(e->data, order, v);
        exif_entry_unref(e);
    };
    auto text = [&](ExifIfd ifd, ExifTag tag, const char* s) {
        ExifEntry* e = add(ifd, tag, EXIF_FORMAT_ASCII, unsigned(std::strlen(s) + 1));
        std::memcpy(e->data, s, std::strlen(s) + 1);
        exif_entry_unref(e);
    };
    number(EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, std::uint32_t(orientation));
    text(EXIF_IFD_0, EXIF_TAG_MAKE, "Apple");
    text(EXIF_IFD_0, EXIF_TAG_MODEL, "iPhone 15");
    number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, sizeFormat, 4032);
    number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, sizeFormat, 3024);
    text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2026:05:17 10:11:12");
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &bytes, &size);
    exif_data_unref(data);
    const QByteArray out
        = size > 6 ? QByteArray(reinterpret_cast<const char*>(bytes) + 6, qsizetype(size - 6)) : QByteArray();
    std::free(bytes);
    return out;
}

void exifSeeds()
{
    for (int o = 0; o <= 9; ++o)
        convertSeed(Exif, bytesOf(pelmar::test::exifWith(o, "2025:01:02 03:04:05", "Pixel 8")));
    for (const int o : {1, 6, 8}) {
        convertSeed(Exif, phoneExif(o, false, EXIF_FORMAT_LONG));
        convertSeed(Exif, phoneExif(o, true, EXIF_FORMAT_SHORT));
    }
    // From a JPEG's APP1 (past "Exif\0\0"): a thumbnail, the other byte
    // order, no orientation.
    const QByteArray thumbnail = makeJpeg(16, 12, JpegKind {});
    convertSeed(Exif, pelmar::test::exifBlock(6, thumbnail).mid(6));
    convertSeed(Exif, pelmar::test::exifBlock(3, thumbnail, true).mid(6));
    convertSeed(Exif, pelmar::test::exifBlock(-1).mid(6));
    // What the conversion itself writes, read again.
    const auto rewritten = pelmar::convert::exifForJpeg(vectorOf(phoneExif(6, true, EXIF_FORMAT_SHORT)), 640, 480);
    if (rewritten.size() > 6)
        convertSeed(Exif, bytesOf(rewritten).mid(6));
    const QByteArray phone = phoneExif(8, false, EXIF_FORMAT_LONG);
    convertSeed(Exif, phone.left(phone.size() / 2));
    convertSeed(Exif, phone.left(8));
    convertSeed(Exif, QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 22));
}

std::vector<std::uint8_t> savedProfile(cmsHPROFILE p)
{
    std::vector<std::uint8_t> out;
    cmsUInt32Number size = 0;
    if (p && cmsSaveProfileToMem(p, nullptr, &size) && size > 0) {
        out.resize(size);
        if (!cmsSaveProfileToMem(p, out.data(), &size))
            out.clear();
    }
    if (p)
        cmsCloseProfile(p);
    return out;
}

// A device link from sRGB to the profile (a LUT-based RGB profile), in
// version 4 or 2 form.
std::vector<std::uint8_t> deviceLink(const std::vector<std::uint8_t>& to, double version)
{
    cmsHPROFILE in = cmsCreate_sRGBProfile();
    cmsHPROFILE out = cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    // A coarse table keeps the seed small.
    const cmsUInt32Number flags = cmsFLAGS_FORCE_CLUT | cmsFLAGS_GRIDPOINTS(9);
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, flags);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    if (!t)
        return {};
    cmsHPROFILE link = cmsTransform2DeviceLink(t, version, flags);
    cmsDeleteTransform(t);
    return savedProfile(link);
}

void iccSeeds()
{
    const cmsCIExyY d65 {0.3127, 0.3290, 1.0};
    std::vector<std::vector<std::uint8_t>> profiles = {
        pelmar::convert::srgbProfile(),
        pelmar::test::displayP3Profile(),
        pelmar::test::adobeRgbProfile(),
    };
    profiles.push_back(deviceLink(profiles[1], 4.3));
    profiles.push_back(deviceLink(profiles[2], 2.1));
    {
        // Tabulated curves, as a scanner's profile has them.
        std::vector<cmsUInt16Number> table(256);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = cmsUInt16Number(std::pow(double(i) / 255, 1.8) * 65535);
        cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
        cmsToneCurve* curves[3] = {curve, curve, curve};
        const cmsCIExyYTRIPLE primaries {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
        cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
        cmsSetProfileVersion(p, 2.1);
        profiles.push_back(savedProfile(p));
        cmsFreeToneCurve(curve);
    }
    // Not for RGB: taken as sRGB.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    profiles.push_back(savedProfile(cmsCreateGrayProfile(&d65, gamma)));
    cmsFreeToneCurve(gamma);
    profiles.push_back(savedProfile(cmsCreateLab4Profile(nullptr)));
    profiles.push_back(savedProfile(cmsCreateXYZProfile()));
    for (const auto& p : profiles) {
        if (p.empty())
            continue;
        // The input's length says whether the pixels are 16 bits: both.
        convertSeed(Icc, bytesOf(p));
        convertSeed(Icc, bytesOf(p) + '\0');
    }
    const QByteArray p3 = bytesOf(profiles[1]);
    convertSeed(Icc, p3.left(p3.size() / 2));
    convertSeed(Icc, p3.left(128));
    convertSeed(Icc, iccProfile(560));
}

void turnSeeds()
{
    // width, height, channels and orientation.
    auto turn = [](int width, int height, int kind) {
        QByteArray b;
        b.append(char(width)).append(char(height)).append(char(kind));
        convertSeed(Turn, b);
    };
    for (int o = 0; o < 10; ++o)
        turn(2 + o, 4 - o % 3, o);
    turn(15, 15, 17);
}

// A PNG of a kind the fixture does not write: grey or palette, low bit
// depths, transparency by tRNS, interlaced.
QByteArray otherPng(int width, int height, int type, int depth, bool interlaced, bool trns)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 40)};
    png_byte alphas[16];
    for (int i = 0; i < 16; ++i)
        alphas[i] = png_byte(i * 17);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 1 << std::min(depth, 4));
    if (trns) {
        png_color_16 key {};
        key.gray = key.red = 1;
        if (type == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alphas, 1 << std::min(depth, 4), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> row(rowBytes);
    // Palette indices within the palette's 16 entries.
    const unsigned mask = type == PNG_COLOR_TYPE_PALETTE && depth == 8 ? 0x0f : 0xff;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = png_byte((i * 37 + std::size_t(y) * 11) & mask);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void put32le(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

void put24le(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 3; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

QByteArray riffChunk(const char* name, const QByteArray& payload)
{
    QByteArray out(name, 4);
    put32le(out, quint32(payload.size()));
    out += payload;
    if (payload.size() % 2)
        out += '\0';
    return out;
}

// An extended WebP around a lossless one: the VP8X header with the flags of
// what follows, a profile and EXIF, or the picture as the one frame of an
// animation.
QByteArray extendedWebp(const QByteArray& simple, int width, int height, const QByteArray& icc, const QByteArray& exif,
                        bool animated)
{
    const QByteArray bitstream = simple.mid(12); // past RIFF, its size and WEBP
    QByteArray header;
    header += char((icc.isEmpty() ? 0 : 0x20) | (exif.isEmpty() ? 0 : 0x08) | (animated ? 0x02 : 0));
    header += QByteArray(3, '\0');
    put24le(header, quint32(width - 1));
    put24le(header, quint32(height - 1));
    QByteArray body = "WEBP" + riffChunk("VP8X", header);
    if (!icc.isEmpty())
        body += riffChunk("ICCP", icc);
    if (animated) {
        QByteArray anim;
        put32le(anim, 0xffffffff); // background
        anim += QByteArray(2, '\0'); // loops
        body += riffChunk("ANIM", anim);
        QByteArray frame;
        put24le(frame, 0);
        put24le(frame, 0);
        put24le(frame, quint32(width - 1));
        put24le(frame, quint32(height - 1));
        put24le(frame, 100);
        frame += '\0';
        body += riffChunk("ANMF", frame + bitstream);
    } else {
        body += bitstream;
    }
    if (!exif.isEmpty())
        body += riffChunk("EXIF", exif);
    QByteArray out("RIFF");
    put32le(out, quint32(body.size()));
    return out + body;
}

// A HEIF the fixture does not make: AVIF, 10 bits, alpha, an nclx colour
// description. Empty when libheif has no such encoder here.
QByteArray otherHeif(heif_compression_format format, int bits, bool alpha, int primaries, int transfer)
{
    const int w = 24, h = 16;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    QByteArray out;
    const heif_chroma chroma = bits > 8
        ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
        : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    if (heif_context_get_encoder_for_format(ctx, format, &encoder).code == heif_error_Ok
        && heif_image_create(w, h, heif_colorspace_RGB, chroma, &image).code == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, w, h, bits).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 60);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const int samples = alpha ? 4 : 3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * samples; ++x) {
                const int v = (x * 29 + y * 13) % (1 << bits);
                if (bits > 8) {
                    plane[y * stride + 2 * x] = std::uint8_t(v & 0xff);
                    plane[y * stride + 2 * x + 1] = std::uint8_t(v >> 8);
                } else {
                    plane[y * stride + x] = std::uint8_t(v);
                }
            }
        if (primaries) {
            heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
            nclx->color_primaries = heif_color_primaries(primaries);
            nclx->transfer_characteristics = heif_transfer_characteristics(transfer);
            heif_image_set_nclx_color_profile(image, nclx);
            heif_nclx_color_profile_free(nclx);
        }
        heif_image_handle* handle = nullptr;
        if (heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code == heif_error_Ok) {
            heif_image_handle_release(handle);
            heif_writer writer {1, [](heif_context*, const void* data, size_t size, void* userdata) {
                                    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data),
                                                                               qsizetype(size));
                                    return heif_error {heif_error_Ok, heif_suberror_Unspecified, ""};
                                }};
            if (heif_context_write(ctx, &writer, &out).code != heif_error_Ok)
                out.clear();
        }
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

void pictureSeeds()
{
    using pelmar::test::Quarters;
    Quarters q;
    q.width = 16;
    q.height = 12;
    q.colours = {{{200, 80, 60, 255}, {60, 160, 90, 128}, {70, 90, 200, 0}, {220, 210, 80, 255}}};
    Quarters wide = q;
    wide.sixteen = true;
    wide.alpha = true;
    for (auto& c : wide.colours)
        for (int& s : c)
            s *= 257;
    const auto p3 = pelmar::test::displayP3Profile();
    const auto exif = pelmar::test::exifWith(6, "2026:05:17 10:11:12", "iPhone 15");

    const QByteArray png = pelmar::test::makePng(q, {}, {});
    convertSeed(Decode, png);
    convertSeed(Decode, pelmar::test::makePng(q, p3, exif));
    convertSeed(Decode, pelmar::test::makePng(wide, pelmar::test::adobeRgbProfile(), {}));
    for (const auto& [type, depth] : std::initializer_list<std::pair<int, int>> {{PNG_COLOR_TYPE_GRAY, 1},
                                                                                 {PNG_COLOR_TYPE_GRAY, 4},
                                                                                 {PNG_COLOR_TYPE_GRAY, 16},
                                                                                 {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                                                                 {PNG_COLOR_TYPE_PALETTE, 2},
                                                                                 {PNG_COLOR_TYPE_PALETTE, 8}})
        convertSeed(Decode, otherPng(9, 7, type, depth, depth == 2, depth != 16 && type != PNG_COLOR_TYPE_GRAY_ALPHA));
    convertSeed(Decode, otherPng(13, 5, PNG_COLOR_TYPE_RGB, 8, true, true));
    convertSeed(Decode, otherPng(600, 2, PNG_COLOR_TYPE_GRAY, 1, false, false)); // over the side limit
    convertSeed(Decode, png.left(png.size() - 30));
    convertSeed(Decode, png.left(33));

    const QByteArray webp = pelmar::test::makeWebp(q);
    convertSeed(Decode, webp);
    convertSeed(Decode, extendedWebp(webp, q.width, q.height, bytesOf(p3), "Exif\0\0" + bytesOf(exif), false));
    convertSeed(Decode, extendedWebp(webp, q.width, q.height, {}, bytesOf(exif), true));
    {
        const std::vector<std::uint8_t> rgba = [&] {
            Quarters a = q;
            a.alpha = true;
            return a.pixels();
        }();
        std::uint8_t* bytes = nullptr;
        const std::size_t size = WebPEncodeRGBA(rgba.data(), q.width, q.height, q.width * 4, 70, &bytes);
        convertSeed(Decode, QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
        WebPFree(bytes);
        const std::vector<std::uint8_t> rgb = q.pixels();
        const std::size_t lossy = WebPEncodeRGB(rgb.data(), q.width, q.height, q.width * 3, 70, &bytes);
        convertSeed(Decode, QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(lossy)));
        WebPFree(bytes);
    }
    convertSeed(Decode, webp.left(webp.size() / 2));
    convertSeed(Decode, QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 \xff\xff\xff\xff"));

    // HEIC as a phone writes it (profile, turned by irot, EXIF), and the
    // kinds the fixture does not make, as far as libheif's encoders go here.
    try {
        convertSeed(Decode, pelmar::test::makeHeic(q, p3, 6, exif));
        const QByteArray plain = pelmar::test::makeHeic(q, {}, 1, {});
        convertSeed(Decode, plain);
        convertSeed(Decode, pelmar::test::makeHeic(q, {}, 4, {}));
        convertSeed(Decode, plain.left(plain.size() / 2));
        convertSeed(Decode, plain.left(32) + QByteArray(200, '\xff'));
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "make_seeds: no HEIC seeds (%s)\n", e.what());
    }
    for (const QByteArray& heif :
         {otherHeif(heif_compression_HEVC, 10, false, 9, 16), otherHeif(heif_compression_HEVC, 8, true, 0, 0),
          otherHeif(heif_compression_AV1, 8, false, 12, 13), otherHeif(heif_compression_AV1, 10, true, 9, 18)})
        if (!heif.isEmpty())
            convertSeed(Decode, heif);
    convertSeed(Decode,
                QByteArray("\0\0\0\x18"
                           "ftypheic\0\0\0\0mif1heic",
                           24));
}

void convertSeeds()
{
    frameSeeds();
    exifSeeds();
    iccSeeds();
    turnSeeds();
    pictureSeeds();
}

// ------------------------------------------------- what the send reads

// fuzz_sftp_reply's first byte: which reader the rest goes to.
enum SendReader : char { Listing = 0, Address = 1, Fingerprint = 2, ChecksumLine = 3, KeyFile = 4 };

void sendSeed(SendReader reader, const QByteArray& bytes)
{
    seed("fuzz_sftp_reply", char(reader) + bytes);
}

void listingSeeds()
{
    // As OpenSSH's sftp server writes a folder's long listing.
    sendSeed(Listing,
             "drwxr-xr-x    3 shop     shop         4096 Dec  9 21:02 .\n"
             "drwxr-xr-x    3 shop     shop         4096 Dec  9 21:02 ..\n"
             "drwx------    2 shop     shop         4096 Dec  9 21:02 .incoming\n"
             "-rw-r--r--    1 shop     shop      4000000 Dec  9 20:57 Pelmar-20040315-000123\n"
             "-rw-r--r--    1 shop     shop          812 Dec  9 20:58 Pelmar-20040315-000123.sha256\n");
    sendSeed(Listing,
             "-rw-------    1 1001     1001     123456789012 Jan  1  2024 Minta_1.part\r\n"
             "-rw-r--r--    1 shop     shop            0 Feb 29 00:00  szóköz elöl\r\n"
             "lrwxrwxrwx    1 shop     shop            4 Dec  9 21:02 link -> cél\r\n"
             "srwxrwxrwx    1 root     root            0 Mar  3 03:03 socket\r\n"
             "prw-r--r--    1 root     root            0 Mar  3 03:03 fifo\r\n");
    sendSeed(Listing,
             "-rw-r--r--    1 shop     shop   99999999999999999999 Dec  9 20:57 huge\n"
             "-rw-r--r--    1 shop     shop         -5 Dec  9 20:57 negative\n"
             "-rw-r--r--    1 shop     shop         12 Dec  9 20:57\n"
             "-rw-r--r--    1 shop     shop        0x10 Dec  9 20:57 hex\n"
             "-rw-r--r--+   1 shop     shop         12 Dec  9 20:57 acl\n"
             "total 12\n"
             "\n"
             "-rw-r--r--    1 shop     shop          12 Dec  9");
    sendSeed(Listing,
             "d?????????    ? ?        ?               ? ?            ? unreadable\n"
             "-rw-r--r--    1 shop shop 1 Dec 9 2024 a\n"
             "----------    1 a b 0 c d e  \n");
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many += QByteArrayLiteral("-rw-r--r--    1 shop     shop      ") + QByteArray::number(1000 + i * 4093)
            + " Dec  9 20:57 9x13-fill-2/kep" + QByteArray::number(i).rightJustified(5, '0') + ".JPG\n";
    sendSeed(Listing, many);
    sendSeed(Listing, QByteArray("\0\0\0\n\xff\xfe", 6));
}

void addressSeeds()
{
    // The program's own form of connections, and what a partner may type.
    pelmar::LabConnection c;
    c.host = QStringLiteral("labor.example.hu");
    c.user = QStringLiteral("bolt egy");
    c.port = 2222;
    c.remoteFolder = QStringLiteral("/srv/rendelések");
    sendSeed(Address, c.url().toUtf8());
    c.host = QStringLiteral("127.0.0.1");
    c.user = QStringLiteral("bolt@123");
    c.port = 22;
    c.remoteFolder = QStringLiteral("~/be jövő");
    sendSeed(Address, c.url().toUtf8());
    c.host = QStringLiteral("::1");
    c.remoteFolder = QStringLiteral("/a/b/c/");
    sendSeed(Address, c.url().toUtf8());
    for (const char* text : {"sftp://u@h/~/in",
                             "sftp://u@h/x",
                             "sftp://bolt%20egy@labor.example.hu:2222/srv/rendel%C3%A9sek/",
                             "sftp://u:jelszo@h:22/x",
                             "sftp://u@[::1]:2200/srv",
                             "sftp://u@xn--rvztr-5qa.hu/x",
                             "SFTP://U@H/X",
                             "",
                             "garbage",
                             "ftp://u@h/x",
                             "sftp://h/x",
                             "sftp://u@/x",
                             "sftp://u@h",
                             "sftp://u@h/",
                             "sftp://u@h:0/x",
                             "sftp://u@h:99999/x",
                             "sftp://u@h:-1/x",
                             "sftp://u@h/a%0Ab",
                             "sftp://u@h/a%00b",
                             "sftp://u@h:22:33/x",
                             "sftp://u@h/~",
                             "sftp://u@h//",
                             "sftp://u@h/a?b#c",
                             "sftp://u%40v@h/%7E/x"})
        sendSeed(Address, text);
}

void fingerprintSeeds(const QStringList& publicKeys)
{
    const QString f
        = pelmar::hostKeyFingerprint(QByteArray("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + QByteArray(32, 'k'));
    const QString body = f.mid(7);
    for (const QString& text :
         {f, body, QStringLiteral("  ") + body + QStringLiteral("=\n"), QStringLiteral("sha256:") + body,
          QStringLiteral("SHA256:") + body + QStringLiteral("="), body.left(42), f + QLatin1Char('A'),
          QStringLiteral("MD5:") + body, QStringLiteral("SHA256:") + QString(43, QLatin1Char('B')),
          body.left(20) + QStringLiteral("é") + body.mid(21),
          QStringLiteral("MD5:16:27:ac:a5:76:28:2d:36:63:1b:56:4d:eb:df:a6:48")})
        sendSeed(Fingerprint, text.toUtf8());
    // OpenSSH's own lines ("256 SHA256:... comment (ED25519)").
    for (const QString& key : publicKeys) {
        const QByteArray line = runProgram(
            QStringLiteral("ssh-keygen"),
            {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"), key});
        if (line.isEmpty())
            continue;
        sendSeed(Fingerprint, line);
        const QList<QByteArray> words = line.split(' ');
        if (words.size() > 1)
            sendSeed(Fingerprint, words[1]);
    }
}

void checksumSeeds(const QString& folder)
{
    // The checksum file the send writes for an order, line by line.
    pelmar::OrderSnapshot snapshot;
    snapshot.folder = folder + QStringLiteral("/Pelmar-20040315-000123");
    const std::pair<const char*, QByteArray> files[] = {
        {"megrendeles.txt", "Megrendelés\r\n"},
        {"9x13-fill-2/kep 1.JPG", makeJpeg(16, 16, JpegKind {})},
        {"10x15-fit-1/árvíztűrő tükörfúrógép.jpg", QByteArray(1000, 'x')},
        {"13x18-fill-1/back\\slash.jpg", QByteArray()},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = snapshot.folder + QLatin1Char('/') + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            die(QStringLiteral("cannot write %1").arg(path));
        snapshot.files.append({QString::fromUtf8(name), bytes.size(), 0});
    }
    QString problem;
    const QByteArray sums = pelmar::orderChecksums(snapshot, &problem);
    if (sums.isEmpty())
        die(problem);
    sendSeed(ChecksumLine, sums);
    for (const QByteArray& line : sums.split('\n'))
        if (!line.isEmpty())
            sendSeed(ChecksumLine, line);
    const QByteArray first = sums.left(sums.indexOf('\n'));
    const QByteArray hex = first.left(64);
    for (const QByteArray& variant :
         {hex + " *" + first.mid(66), "\\" + hex + "  a\\\\b", hex, hex + "  ", hex.left(63) + "  x",
          hex.toUpper() + "  x", hex + "\tx", hex + "x  y", hex + "  a\nb", hex + QByteArray("  a\0b", 5)})
        sendSeed(ChecksumLine, variant);
}

void keySeeds(const QString& folder, QStringList& publicKeys)
{
    auto keyFile = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The program's own key pairs.
    QByteArray own;
    for (const char* comment : {"bolt-123", "", "Árvíztűrő bolt"}) {
        const QString path = folder + QStringLiteral("/own-%1").arg(publicKeys.size());
        const pelmar::KeyPairResult made = pelmar::makeKeyPair(path, QString::fromUtf8(comment));
        if (!made.ok)
            die(made.error);
        own = keyFile(path);
        sendSeed(KeyFile, own);
        publicKeys.append(path + QStringLiteral(".pub"));
    }
    sendSeed(KeyFile, keyFile(publicKeys.first()));
    sendSeed(KeyFile, own.left(own.size() / 3));
    sendSeed(KeyFile, own.left(40) + QByteArray(500, '*') + own.mid(540));
    sendSeed(KeyFile, own.replace('\n', "\r\n"));
    sendSeed(KeyFile, "-----BEGIN OPENSSH PRIVATE KEY-----\n-----END OPENSSH PRIVATE KEY-----\n");
    // OpenSSH's keys of the other kinds, encrypted, and in the old PEM form,
    // when ssh-keygen is here.
    const QList<QStringList> kinds = {
        {QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-b"), QStringLiteral("256")},
        {QStringLiteral("-t"), QStringLiteral("rsa"), QStringLiteral("-b"), QStringLiteral("1024")},
        {QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QStringLiteral("titok")},
        {QStringLiteral("-t"), QStringLiteral("rsa"), QStringLiteral("-b"), QStringLiteral("1024"),
         QStringLiteral("-m"), QStringLiteral("PEM")},
    };
    for (const QStringList& kind : kinds) {
        const QString path = folder + QStringLiteral("/ssh-keygen-%1").arg(publicKeys.size());
        QStringList args
            = {QStringLiteral("-q"), QStringLiteral("-C"), QStringLiteral("labor"), QStringLiteral("-f"), path};
        if (!kind.contains(QStringLiteral("-N")))
            args += {QStringLiteral("-N"), QString()};
        runProgram(QStringLiteral("ssh-keygen"), args + kind);
        const QByteArray text = keyFile(path);
        if (text.isEmpty())
            continue;
        sendSeed(KeyFile, text);
        publicKeys.append(path + QStringLiteral(".pub"));
    }
}

void sendSeeds()
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    listingSeeds();
    addressSeeds();
    QStringList publicKeys;
    keySeeds(tmp.path(), publicKeys);
    fingerprintSeeds(publicKeys);
    checksumSeeds(tmp.path());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds OUT SOURCE\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    jpegSeeds();
    orderSeeds(source);
    helpSeeds(source);
    discSeeds();
    priceSeeds(source);
    convertSeeds();
    sendSeeds();
    std::printf("make_seeds: %d seeds in %s\n", g_written, argv[1]);
    return 0;
}
