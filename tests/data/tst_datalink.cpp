/*
 * Checks DataLink, which reads and writes data-link files: an "[oledb]" section holding a
 * connection string of semicolon-separated key=value pairs. parse is driven by a table of raw file
 * bytes in UTF-16LE with a byte-order mark, and in UTF-8 with and without one. Each row gives
 * either the fields expected or a failure. The round-trip tests feed toFileContent's output back
 * into parse. The last test checks the file permissions writeFile leaves.
 */
#include "data/datalink.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDataLink : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void roundTrip();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void passwordFileIsPrivate();
};

// Builds file bytes as the UTF-16LE byte-order mark followed by the text encoded in UTF-16LE, the
// form the rows below use for files in that encoding.
static QByteArray utf16File(const QString &text)
{
    auto encode = QStringEncoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encode(text));
}

void TestDataLink::parse_data()
{
    // Each row gives the raw file bytes and whether parse succeeds. On success it also gives the
    // provider as an int plus the four fields. An empty QString marks a field the file does not
    // set.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    const int sqlite = int(DataLink::Provider::SQLite);
    const int pg = int(DataLink::Provider::PostgreSQL);
    // The header and comment line that come before the connection string in these rows; parse has
    // to skip the comment line to reach the pairs.
    const QString standard =
        u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"_s;
    QTest::newRow("utf16 sqlite") << utf16File(standard +
                                               u"Provider=SQLite;Data Source=ZAVO.db\r\n"_s)
                                  << true << sqlite << u"ZAVO.db"_s << QString() << QString()
                                  << QString();
    QTest::newRow("utf8 postgres")
        << (standard +
            u"Provider=PostgreSQL;Data Source=db.local:5433;Initial Catalog=zavo;User ID=clerk;Password=s3cret"_s)
               .toUtf8()
        << true << pg << u"db.local:5433"_s << u"zavo"_s << u"clerk"_s << u"s3cret"_s;
    // The section name and the keys are matched without regard to case, and the UTF-8 byte-order
    // mark is skipped.
    QTest::newRow("utf8 bom, lower-case keys")
        << QByteArray("\xEF\xBB\xBF[OLEDB]\nprovider=postgresql;data source=h;initial catalog=c\n")
        << true << pg << u"h"_s << u"c"_s << QString() << QString();
    // A value in double quotes may hold the ; and = that otherwise separate pairs and keys from
    // values.
    QTest::newRow("quoted password with separator")
        << QByteArray(
               "[oledb]\nProvider=PostgreSQL;Data Source=h;Initial Catalog=c;Password=\"a;b=c\"\n")
        << true << pg << u"h"_s << u"c"_s << QString() << u"a;b=c"_s;
    // Inside single or double quotes a doubled quote stands for one quote. Blanks around the key
    // and outside the quotes are dropped, while those inside are kept. So "  a "" b " yields two
    // blanks, a, a blank, a quote, a blank, b and a trailing blank.
    QTest::newRow("doubled quotes inside quotes")
        << QByteArray("[oledb]\nProvider=PostgreSQL;Data Source=h;Initial Catalog='it''s';"
                      "User ID = \"  a \"\" b \" ;Password=\"x\"\"\"\n")
        << true << pg << u"h"_s << u"it's"_s << u"  a \" b "_s << u"x\""_s;
    QTest::newRow("chinese file name")
        << utf16File(u"[oledb]\r\nProvider=SQLite;Data Source=客户资料.db\r\n"_s) << true << sqlite
        << u"客户资料.db"_s << QString() << QString() << QString();
    QTest::newRow("no oledb line") << QByteArray("Provider=SQLite;Data Source=x.db\n") << false << 0
                                   << QString() << QString() << QString() << QString();
    QTest::newRow("no connection string") << QByteArray("[oledb]\n; comment only\n") << false << 0
                                          << QString() << QString() << QString() << QString();
    // A provider other than SQLite or PostgreSQL is refused even though the rest of the string
    // parses.
    QTest::newRow("windows provider")
        << utf16File(standard + u"Provider=SQLOLEDB.1;Data Source=127.0.0.1\\MSDE2000"_s) << false
        << 0 << QString() << QString() << QString() << QString();
    QTest::newRow("no provider") << QByteArray("[oledb]\nData Source=x.db\n") << false << 0
                                 << QString() << QString() << QString() << QString();
    QTest::newRow("no data source") << QByteArray("[oledb]\nProvider=SQLite\n") << false << 0
                                    << QString() << QString() << QString() << QString();
    // PostgreSQL needs an Initial Catalog, while the SQLite rows above succeed without one.
    QTest::newRow("postgres without catalog")
        << QByteArray("[oledb]\nProvider=PostgreSQL;Data Source=h\n") << false << 0 << QString()
        << QString() << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << false << 0 << QString() << QString() << QString()
                                << QString();
}

void TestDataLink::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    DataLink link;
    QString error;
    QCOMPARE(DataLink::parse(content, &link, &error), ok);
    // On failure only a non-empty error message is required; the fields left in link are not
    // checked.
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QTEST(int(link.provider), "provider");
    QTEST(link.dataSource, "source");
    QTEST(link.catalog, "catalog");
    QTEST(link.userId, "user");
    QTEST(link.password, "password");
}

void TestDataLink::roundTrip()
{
    DataLink link;
    link.provider = DataLink::Provider::PostgreSQL;
    link.providerName = u"PostgreSQL"_s;
    link.dataSource = u"10.0.0.5:5432"_s;
    link.catalog = u"zavo"_s;
    link.userId = u"front desk"_s;
    // toFileContent writes UTF-16LE with its byte-order mark, and that output must parse back into
    // an equal link.
    const QByteArray content = link.toFileContent();
    QVERIFY(content.startsWith("\xFF\xFE"));
    DataLink back;
    QString error;
    QVERIFY2(DataLink::parse(content, &back, &error), qPrintable(error));
    QCOMPARE(back.host(), u"10.0.0.5"_s);
    QCOMPARE(back.port(), 5432);
    QCOMPARE(back.userId, u"front desk"_s);
    // A password that was never set stays empty after the round trip.
    QVERIFY(back.password.isEmpty());
}

void TestDataLink::valuesRoundTrip_data()
{
    // Each value is written into all four text fields at once. Every field's quoting must
    // therefore carry separators, quotes of both kinds, blanks at either end, line breaks,
    // backslashes and non-ASCII text through unchanged.
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << u"zavo"_s;
    QTest::newRow("separator") << u"a;b"_s;
    QTest::newRow("blanks at both ends") << u"  front desk "_s;
    QTest::newRow("tab at the end") << u"x\t"_s;
    QTest::newRow("double quote") << u"say \"hi\""_s;
    QTest::newRow("single quote") << u"it's"_s;
    QTest::newRow("both quotes and separator") << u"'a\";b'"_s;
    QTest::newRow("leading double quote") << u"\"x"_s;
    QTest::newRow("equals signs") << u"=a==b="_s;
    QTest::newRow("line breaks") << u"one\ntwo\r\nthree\r"_s;
    QTest::newRow("chinese with blank") << u" 客户资料.db"_s;
    QTest::newRow("backslash") << u"C:\\data\\"_s;
}

void TestDataLink::valuesRoundTrip()
{
    QFETCH(QString, value);
    DataLink link;
    link.provider = DataLink::Provider::PostgreSQL;
    link.providerName = u"PostgreSQL"_s;
    link.dataSource = value;
    link.catalog = value;
    link.userId = value;
    link.password = value;
    DataLink back;
    QString error;
    QVERIFY2(DataLink::parse(link.toFileContent(), &back, &error), qPrintable(error));
    QCOMPARE(back.provider, DataLink::Provider::PostgreSQL);
    QCOMPARE(back.dataSource, value);
    QCOMPARE(back.catalog, value);
    QCOMPARE(back.userId, value);
    QCOMPARE(back.password, value);
}

void TestDataLink::passwordFileIsPrivate()
{
    QTemporaryDir dir;
    DataLink link = DataLink::defaultLink();
    QString error;
    const QString plain = dir.filePath(u"plain.udl"_s);
    QVERIFY(link.writeFile(plain, &error));
    // Without a password, writeFile leaves the file readable by others.
    QVERIFY(QFile::permissions(plain) & QFileDevice::ReadOther);

    link.password = u"secret"_s;
    const QString secret = dir.filePath(u"secret.udl"_s);
    QVERIFY(link.writeFile(secret, &error));
    const auto permissions = QFile::permissions(secret);
    QVERIFY(permissions & QFileDevice::ReadOwner);
    // With a password set, the file keeps the owner's read bit and has neither the group nor the
    // other read bit.
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
}

QTEST_GUILESS_MAIN(TestDataLink)
#include "tst_datalink.moc"
