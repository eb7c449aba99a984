#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The lock's last folder lies in the shared temporary folder, where anyone may
// have made its name first. A folder there that is no one's but this user's
// holds the lock; anything else is passed over, and the reason told.
class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void fallbackFolderIsTheUsersOwnInTheTemporaryFolder();
    void folderThatIsNotTheUsersAloneIsPassedOver_data();
    void folderThatIsNotTheUsersAloneIsPassedOver();
};

namespace {

// Whom a root test gives the folders and links that are not its own.
constexpr uid_t OtherUser = 65534;

}  // namespace

void TestInstanceLock::fallbackFolderIsTheUsersOwnInTheTemporaryFolder()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString fallback = InstanceLock::defaultFolders().last();
    qputenv("TMPDIR", before);
    QCOMPARE(fallback, temporary.filePath(QStringLiteral("orvalle-%1").arg(::getuid())));
}

// Each row's folder stands where the lock would go, and leads to a folder of
// the user's where another instance holds the lock: followed, it made every
// start hand over to an instance that was never there.
void TestInstanceLock::folderThatIsNotTheUsersAloneIsPassedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a link of the user's") << "own link" << false << "a symbolic link";
    QTest::newRow("a link of another user's") << "other's link" << true << "a symbolic link";
    QTest::newRow("a folder of another user's") << "other's folder" << true << "another user's folder";
    QTest::newRow("a folder that others may write") << "open folder" << false << "others may write to it";
}

void TestInstanceLock::folderThatIsNotTheUsersAloneIsPassedOver()
{
    QFETCH(QString, kind);
    QFETCH(bool, needsRoot);
    QFETCH(QString, reason);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("only root can give a folder or a link to another user");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString users = dir.filePath("users");
    QVERIFY(QDir(dir.path()).mkdir("users"));
    QVERIFY(QFile::setPermissions(users, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    InstanceLock other(users);
    QVERIFY(other.acquire());

    const QString folder = dir.filePath(QStringLiteral("orvalle-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (kind.endsWith("link")) {
        QVERIFY(::symlink(QFile::encodeName(users).constData(), name.constData()) == 0);
        if (kind == "other's link")
            QVERIFY(::lchown(name.constData(), OtherUser, OtherUser) == 0);
    } else {
        QVERIFY(::mkdir(name.constData(), kind == "open folder" ? 0777 : 0700) == 0);
        QVERIFY(::chmod(name.constData(), kind == "open folder" ? 0777 : 0700) == 0);
        if (kind == "other's folder")
            QVERIFY(::chown(name.constData(), OtherUser, OtherUser) == 0);
    }

    InstanceLock lock(folder);
    QVERIFY(lock.acquire());
    QVERIFY(!lock.held());
    QCOMPARE(lock.refusals(), QStringList{folder + ": " + reason});
    QCOMPARE(QDir(users).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"orvalle.lock"});
    QVERIFY(other.held());
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
