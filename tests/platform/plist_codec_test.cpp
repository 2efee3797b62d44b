/*
 * Checks the property list writers and readers against each other and against libplist, then the
 * atomic file writer and the array cache that go with them. One tree with many value types goes
 * through XML and binary form and must come back equal, and the XML must match libplist's byte for
 * byte. Malformed XML and hand-built binary lists must be refused with an error text. The cache is
 * held to the output of writeXml() after each change to its list.
 */
#include "platform/atomic_file.h"
#include "platform/plist_binary.h"
#include "platform/plist_codec.h"
#include "platform/plist_xml.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <clocale>
#include <sys/stat.h>

namespace plist = kelvarion::plist;

namespace {

// A tree with every type the files hold, and the text that trips writers: markup characters,
// quotes, a tab, a line feed, non-ASCII text and an astral character.
const char kBlob[] = "\x00\x01\xFFsome bytes that take more than one line of base64 text in the "
                     "file, indented";

// The reals are picked for their digits: 52.5f is exact in binary, while 1.1f widened to double is
// about 1.10000002384, so a writer that rounds to float precision would lose the match. The blob
// is given its length because it starts with a NUL byte, and the - 1 leaves out the literal's
// closing NUL. QVariantMap iterates in key order, whatever the order here.
QVariant everyType() {
    QVariantMap record{
        {"ImageFilename", QString::fromUtf8("/home/u/Pictures/OrvaKest/Caf\xC3\xA9/a&b<c>.png")},
        {"TimeStamp", "20240828_140509123"},
        {"DigtalZoom", 1.0},
        {"Magnification", double(52.5f)},
        {"Odd", double(1.1f)},
        {"Tiny", 1e-7},
        {"Zero", 0.0},
        {"Negative", qint64(-5)},
        {"ProductID", qint64(2528)},
        {"TextComment", QString::fromUtf8("\"quoted\" 'single'\ttab\nline \xF0\x9F\x94\xAC")},
        {"DeviceSerialNumber", ""},
        {"Flag", true},
        {"Off", false},
        {"Blob", QByteArray(kBlob, sizeof kBlob - 1)},
        {"Date", QDateTime(QDate(2024, 8, 28), QTime(14, 5, 9), Qt::UTC)},
        {"Empty dictionary", QVariantMap()},
        {"Empty array", QVariantList()},
    };
    return QVariantList{record, QVariantList{QVariantList{qint64(1)}, QString("nested")}};
}

// libplist's own XML of a tree: the tree goes to libplist through a binary property list.
QByteArray libplistXml(const QVariant& tree) {
    // The binary form is just the carrier, so a fault in serialize() would show up in the XML
    // comparison as well.
    const QByteArray binary = plist::serialize(tree, plist::Format::Binary);
    plist_t node = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &node);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    // The bytes are copied before libplist frees its buffer. Both the text and the node belong to
    // the caller and have to be freed here.
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    plist_free(node);
    return bytes;
}

// libplist reads reals through the process locale: it is held to the C locale here.
class CNumeric {
public:
    // Passing nullptr asks for the current locale without changing it. The answer is copied into a
    // QByteArray before the next setlocale(), which may overwrite the string it points to.
    CNumeric()
        : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumeric() { std::setlocale(LC_NUMERIC, saved_.constData()); }

private:
    QByteArray saved_;
};

} // namespace

TEST(PlistXml, WritesWhatLibplistWritesAndReadsWhatLibplistWrote) {
    const QVariant tree = everyType();
    const QByteArray ours = plist::writeXml(tree);
    {
        // The guard covers the libplist calls in this block; the readers below it run under the
        // process's own locale again.
        const CNumeric c;
        EXPECT_EQ(ours.toStdString(), libplistXml(tree).toStdString());
        // libplist's parser reads it to the same tree (seen through its binary form).
        plist_t node = nullptr;
        plist_from_xml(ours.constData(), uint32_t(ours.size()), &node);
        // An assertion that stops the test, since the node is used right after it.
        ASSERT_NE(node, nullptr);
        char* binary = nullptr;
        uint32_t length = 0;
        plist_to_bin(node, &binary, &length);
        EXPECT_EQ(plist::readBinary(QByteArray(binary, qsizetype(length))), tree);
        plist_to_bin_free(binary);
        plist_free(node);
    }
    // Both readers give the tree back, from this writer's bytes as from libplist's.
    EXPECT_EQ(plist::readXml(ours), tree);
    EXPECT_EQ(plist::readXmlWithStreamReader(ours), tree);

    // XML the scanner leaves to QXmlStreamReader reads the same: a comment, CDATA, references,
    // attributes, single quotes, another layout.
    const QByteArray other =
        "<?xml version='1.0' encoding='utf-8'?>\n<!-- made by hand -->\n<plist version=\"1.0\">"
        "<array><dict><key>A</key><string><![CDATA[x<y]]>&#x41;&#66;&quot;&apos;</string>"
        "<key>B</key><real>+2.5e1</real><key>C</key><integer>0x10</integer><key>D</key>"
        "<string/><key>E</key><real>-infinity</real></dict></array></plist>";
    // The references &#x41; and &#66; are A and B, so the CDATA text and the rest join to x<yAB"'.
    // +2.5e1 is 25, the hexadecimal 0x10 is 16, and the empty string element gives an empty string
    // rather than a missing value.
    const QVariant expected = QVariantList{
        QVariantMap{{"A", "x<yAB\"'"}, {"B", 25.0}, {"C", qint64(16)}, {"D", ""}, {"E", -qInf()}}};
    EXPECT_EQ(plist::readXml(other), expected);

    // Carriage returns survive (a reader turns raw ones into line feeds); characters XML cannot
    // carry become U+FFFD rather than an unreadable file.
    const QVariant awkward =
        QVariantList{QString("a\r\nb"), QString("bell\x07"), QString(QChar(0xD800)) + "x"};
    const auto back = plist::readXml(plist::writeXml(awkward));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toList()[0], "a\r\nb");
    EXPECT_EQ(back->toList()[1], QString("bell") + QChar::ReplacementCharacter);
    EXPECT_EQ(back->toList()[2], QString(QChar::ReplacementCharacter) + "x");
    // The replaced characters must not depend on which reader is used either.
    EXPECT_EQ(plist::readXmlWithStreamReader(plist::writeXml(awkward)), back);
}

TEST(PlistXml, NumbersNeverFollowTheProcessLocale) {
    // Run once under a decimal-comma locale (the de_DE test run): 50.5 stays 50.5.
    const QVariant tree = QVariantList{50.5, 1.1, qint64(-3)};
    const QByteArray xml = plist::writeXml(tree);
    // The text itself is checked, because a writer and a reader that both used a comma would still
    // agree with each other.
    EXPECT_TRUE(xml.contains("<real>50.5</real>")) << xml.toStdString();
    EXPECT_EQ(plist::readXml(xml), tree);
    EXPECT_EQ(plist::readXmlWithStreamReader(xml), tree);
}

// No input may crash or hang a reader; each of these is refused with a reason.
TEST(PlistReaders, RefuseBadInputWithAReason) {
    // The NUL is inserted afterwards, as a QByteArray made from a plain literal would end at it.
    // It lands inside the string element, just before its "a".
    QByteArray nul = "<plist><array><string>a</string></array></plist>";
    nul.insert(nul.indexOf("a</"), '\0');
    // Deep enough that a reader which recursed for each level without a limit could run out of
    // stack.
    const QByteArray deepXml = "<plist>" + QByteArray("<array>").repeated(50000) +
                               QByteArray("</array>").repeated(50000) + "</plist>";
    // Most of these break one rule each, so that a refusal points at that rule. In the entity
    // bomb, a is ten characters, b is ten times a and c ten times b, which already makes 1000; the
    // later entities go on growing, so a reader that expanded them freely would turn a short file
    // into a huge string.
    const struct {
        const char* what;
        QByteArray bytes;
    } xml[] = {
        {"a NUL byte in a string", nul},
        {"50,000 nested arrays", deepXml},
        {"a key without its value", "<plist><dict><key>a</key></dict></plist>"},
        {"a value without its key", "<plist><dict><string>a</string></dict></plist>"},
        {"an unknown element", "<plist><array><float>1</float></array></plist>"},
        {"a bad integer", "<plist><integer>12a</integer></plist>"},
        {"a bad real", "<plist><real>1,5</real></plist>"},
        {"a bad date", "<plist><date>yesterday</date></plist>"},
        {"bad base64", "<plist><data>!!!!</data></plist>"},
        {"two values", "<plist><true/><false/></plist>"},
        {"no plist element", "<array/>"},
        {"mismatched tags", "<plist><array></dict></plist>"},
        {"text outside a value", "<plist>hello<true/></plist>"},
        {"truncated", "<plist><array><string>abc"},
        {"an entity bomb",
         "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><plist><string>&e;&e;&e;&e;&e;&e;&e;&e;"
         "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</string></plist>"},
    };
    // Both readers must refuse the input; the reason is asked of readXml().
    for (const auto& c : xml) {
        QString error;
        EXPECT_FALSE(plist::readXml(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_FALSE(plist::readXmlWithStreamReader(c.bytes)) << c.what;
    }

    // Binary lists: object 0 is an array holding object 1, and so on.
    const auto binary = [](const QList<QByteArray>& objects, quint64 top = 0) {
        // Builds header, objects, offset table and trailer in that order. Offsets count from the
        // start of the file, so the first object is at 8, right after the eight-byte header.
        QByteArray bytes = "bplist00";
        QList<quint32> offsets;
        for (const QByteArray& object : objects) {
            offsets.append(quint32(bytes.size()));
            bytes += object;
        }
        const quint64 table = quint64(bytes.size());
        // Each offset is written as four bytes, high byte first, to match the offset size given in
        // the trailer.
        for (quint32 offset : offsets)
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += char(offset >> shift);
        // The trailer is 32 bytes: six zeros, the sizes of an offset and of a reference (4 each),
        // then three 8-byte numbers, which are the object count, the index of the top object and
        // the position of the offset table.
        bytes += QByteArray(6, '\0') + char(4) + char(4);
        for (quint64 v : {quint64(objects.size()), top, table})
            for (int shift = 56; shift >= 0; shift -= 8)
                bytes += char(v >> shift);
        return bytes;
    };
    const auto arrayOf = [](QList<quint32> refs) {
        // The high half of the marker byte means array and the low half holds the count, so two
        // references give 0xA2. A low half of 15 would mean that the count follows separately, so
        // this works for up to 14 references. They are four bytes wide, as the trailer says.
        QByteArray object(1, char(0xA0 | refs.size()));
        for (quint32 ref : refs)
            for (int shift = 24; shift >= 0; shift -= 8)
                object += char(ref >> shift);
        return object;
    };
    // In chain, object i holds object i + 1, down to a true (0x09) at index 50000. In doubling,
    // each of the 30 arrays names the next one twice: 31 objects in the file, but 2^30, over a
    // billion, leaves once expanded. A limit on depth alone would not catch that.
    QList<QByteArray> chain, doubling;
    for (quint32 i = 0; i < 50000; ++i)
        chain.append(arrayOf({i + 1}));
    chain.append(QByteArray(1, char(0x09)));
    for (quint32 i = 0; i < 30; ++i)
        doubling.append(arrayOf({i + 1, i + 1}));
    doubling.append(QByteArray(1, char(0x09)));
    // In the long string, 0x5F says that the length follows and 0x13 that it takes eight bytes.
    // Four are given, so the other four come from the offset table and the length becomes
    // 0x7FFFFFFF00000008; adding that to a position can overflow. The dictionary has one pair
    // whose key and value both refer to object 1, a true.
    const struct {
        const char* what;
        QByteArray bytes;
    } binaries[] = {
        {"50,000 nested arrays", binary(chain)},
        {"an array holding itself", binary({arrayOf({0})})},
        {"a shared sub-tree doubling 30 times", binary(doubling)},
        {"a reference past the objects", binary({arrayOf({7})})},
        {"a string longer than the file", binary({QByteArray("\x5F\x13\x7F\xFF\xFF\xFF", 6)})},
        {"a dictionary key that is not a string",
         binary({QByteArray("\xD1\x00\x00\x00\x01\x00\x00\x00\x01", 9), QByteArray(1, '\x09')})},
        {"a truncated trailer", binary({QByteArray(1, '\x09')}).chopped(3)},
        {"a top object out of range", binary({QByteArray(1, '\x09')}, 5)},
    };
    for (const auto& c : binaries) {
        QString error;
        EXPECT_FALSE(plist::parse(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // The same builder makes a list that reads.
    EXPECT_EQ(plist::parse(binary({arrayOf({1, 1}), QByteArray(1, '\x09')})),
              QVariant(QVariantList{true, true}));
}

// The format is checked before reading, so that a serializer that fell back to XML could not pass.
// Equality with the tree covers the widened 1.1f and the bytes of the blob too.
TEST(PlistBinary, ReadsWhatLibplistWrites) {
    const QVariant tree = everyType();
    const QByteArray binary = plist::serialize(tree, plist::Format::Binary);
    ASSERT_TRUE(plist::isBinary(binary));
    const auto back = plist::readBinary(binary);
    ASSERT_TRUE(back);
    // Binary lists keep the float's digits as a double does.
    EXPECT_EQ(*back, tree);
}

TEST(AtomicFile, NeverFollowsALinkToNothingAndKeepsTheFilesPermissions) {
    QTemporaryDir dir;
    const QString link = dir.filePath("settings.plist");
    const QString target = dir.filePath("missing/target.plist");
    // The link points into a folder that does not exist. The write must fail and must not create
    // that folder on the way, which the last check of this part looks for.
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    EXPECT_FALSE(kelvarion::writeFileAtomically(link, "x", &error));
    EXPECT_TRUE(error.contains("symbolic link to nothing")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    const QString file = dir.filePath("private.plist");
    ASSERT_TRUE(kelvarion::writeFileAtomically(file, "one"));
    // The mode is narrowed between the two writes. A file put in place by a rename brings its own
    // mode, so the second write has to carry 0600 over from the file it replaces.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_TRUE(kelvarion::writeFileAtomically(file, "two"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Temporary files a killed write left are swept.
    QFile stale(file + ".tmp-abc");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Takes the path of the real file and finds the leftovers by its name; the file itself must
    // stay.
    kelvarion::removeStaleTemporaries(file);
    EXPECT_FALSE(QFileInfo::exists(file + ".tmp-abc"));
    EXPECT_TRUE(QFileInfo::exists(file));
}

// The cache writes exactly what writeXml writes, through appends, replacements and removals.
TEST(PlistXml, AnArrayWrittenAgainFromItsCacheIsTheSameFile) {
    const auto record = [](int i) {
        return QVariant(QVariantMap{{"ImageFilename", QString("/p/%1.png").arg(i)},
                                    {"Magnification", 52.5},
                                    {"ProductID", i}});
    };
    // The same cache object is used for all the writes below, so each one starts from what the
    // previous one left in it.
    QVariantList items{record(0), record(1), record(2)};
    plist::XmlArrayCache cache;
    EXPECT_EQ(cache.write(items), plist::writeXml(items));
    items.append(record(3));
    EXPECT_EQ(cache.write(items), plist::writeXml(items));
    // toMap() gives a copy, so the changed record has to be stored back into the list.
    QVariantMap changed = items[1].toMap();
    changed["TextComment"] = "new";
    items[1] = changed;
    EXPECT_EQ(cache.write(items), plist::writeXml(items));
    // One record leaves and one item arrives, so the count stays at 4 while each remaining record
    // moves down by one. A cache that went by count or position alone would write stale text here.
    items.removeFirst();
    items.append(QString("not a dictionary"));
    EXPECT_EQ(cache.write(items), plist::writeXml(items));
    // An emptied list must not bring back anything cached from the fuller ones.
    EXPECT_EQ(cache.write({}), plist::writeXml(QVariantList{}));
}
