/*
 * Checks the preferences store against a real file in a temporary folder: what a write leaves on
 * disk, which values and files it accepts, what becomes of a file it cannot read, and how waiting
 * writes are gathered. Many tests write through one store and read through a second one opened on
 * the same path, so the answer has to come from the file and not from the first store's memory.
 * Hooks passed in through StoreOptions hold or fail a step at a chosen moment. A held save has to
 * be released before the tasks behind it are waited for, or the test would hang.
 */
#include "store_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace velkin {
namespace {

using testing_support::StoreFolder;

TEST(FileStore, WritesAreVisibleAtOnceAndOnDiskWhenComplete) {
    StoreFolder folder;
    auto store = folder.open();
    EXPECT_EQ(store->readInt("k"), std::nullopt);
    auto write = store->writeInt("k", 7);
    // The task is still unawaited here, so the new value must be readable without waiting for the
    // save.
    EXPECT_EQ(store->readInt("k"), 7);
    waitForTask(store->writeText("t", "hello"));
    waitForTask(std::move(write));
    const QJsonObject onDisk = QJsonDocument::fromJson(folder.content()).object();
    EXPECT_EQ(onDisk.value("k").toInteger(), 7);
    EXPECT_EQ(onDisk.value("t").toString(), "hello");
    // The parsed value alone would not show this, since toInteger also gives 7 for a stored 7.0.
    // The check fixes the layout too: one space after the colon.
    EXPECT_TRUE(folder.content().contains("\"k\": 7")) << "integers are written as integers";
}

TEST(FileStore, FileIsOwnerOnlyEvenWhenItWasNot) {
    StoreFolder folder;
    folder.put("{}");
    // The loose mode is set on an existing file, so a store that merely kept the old file's
    // permissions would fail.
    ASSERT_EQ(::chmod(folder.path.toLocal8Bit().constData(), 0644), 0);
    auto store = folder.open();
    waitForTask(store->writeInt("k", 1));
    struct stat info {};
    ASSERT_EQ(::stat(folder.path.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

class IntegerRoundTrip : public testing::TestWithParam<std::int64_t> {};

TEST_P(IntegerRoundTrip, ComesBackExactlyFromAReopenedStore) {
    StoreFolder folder;
    // The temporary store lives to the end of the statement, so it outlasts the wait and is gone
    // before the next line opens another one.
    waitForTask(folder.open()->writeInt("k", GetParam()));
    EXPECT_EQ(folder.open()->readInt("k"), GetParam());
}

// 2^53 + 1 is the first positive integer a double cannot hold: passing through one would bring
// back 9007199254740992 instead of 9007199254740993. The two limits catch the same loss at the
// ends of the range.
INSTANTIATE_TEST_SUITE_P(Table, IntegerRoundTrip,
                         testing::Values(0, -1, 3, (std::int64_t(1) << 53) + 1,
                                         std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::min()));

class TextRoundTrip : public testing::TestWithParam<QString> {};

TEST_P(TextRoundTrip, ComesBackIdenticalFromAReopenedStore) {
    StoreFolder folder;
    waitForTask(folder.open()->writeText("t", GetParam()));
    EXPECT_EQ(folder.open()->readText("t"), GetParam());
}

// The unpaired surrogates, and the pair in the wrong order, have no valid UTF-8 form, so plain
// conversion to UTF-8 would lose them.
INSTANTIATE_TEST_SUITE_P(
    Table, TextRoundTrip,
    testing::Values(QString(), QString("[]"), QString(R"([{"id":"a\"b","volume":0.35}])"),
                    QString("\\ \" \n \t ") + QChar(0) + QChar(0x1f),
                    QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8c\xa7"), QString(QChar(0xd800)),
                    QString(QChar(0xdfff)) + QChar(0xd800), QString(100000, u'x'),
                    // Qt's reader drops a U+FEFF that begins a string as if it were a BOM.
                    QString(QChar(0xfeff)) + "x"));

struct KindCase {
    const char* name;
    // Pasted unquoted after the key, so it must be exactly one JSON value; a text case brings its
    // own quotes.
    const char* json;
    std::optional<std::int64_t> integer; // nothing: readInt fails
    bool isText;
};

class Kinds : public testing::TestWithParam<KindCase> {};

// A value of the wrong kind is an error of that one read: the store still opens, and the failure
// is an exception, not the nullopt that a missing key gives.
TEST_P(Kinds, AnIntegerReadsAsItsValueAndAnotherKindFailsTheRead) {
    StoreFolder folder;
    folder.put(QByteArray(R"({"k":)") + GetParam().json + "}");
    auto store = folder.open();
    if (GetParam().integer) {
        EXPECT_EQ(store->readInt("k"), GetParam().integer);
    } else {
        EXPECT_THROW(store->readInt("k"), StoredKindError);
    }
    if (GetParam().isText) {
        EXPECT_NO_THROW(store->readText("k"));
    } else {
        EXPECT_THROW(store->readText("k"), StoredKindError);
    }
}

// Numbers are judged by value, not spelling: 2.0 reads as 2 and 2e3 as 2000. The limits are exact:
// -2^63 fits, while 9223372036854775808 is 2^63, one above the largest int64, and must fail rather
// than wrap or be rounded down. The text "5" is not converted.
INSTANTIATE_TEST_SUITE_P(
    Table, Kinds,
    testing::Values(KindCase{"Integer", "5", 5, false}, KindCase{"WholeReal", "2.0", 2, false},
                    KindCase{"Exponent", "2e3", 2000, false},
                    KindCase{"Int64Min", "-9223372036854775808",
                             std::numeric_limits<std::int64_t>::min(), false},
                    KindCase{"Fraction", "1.5", {}, false}, KindCase{"Huge", "1e30", {}, false},
                    KindCase{"TwoToThe63", "9223372036854775808", {}, false},
                    KindCase{"Text", R"("5")", {}, true}, KindCase{"Bool", "true", {}, false},
                    KindCase{"Null", "null", {}, false}, KindCase{"Array", "[1]", {}, false},
                    KindCase{"Object", R"({"a":1})", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileStore, KeepsKeysItDoesNotKnow) {
    StoreFolder folder;
    // The literal is split after \xbf because a hex escape takes in all hex digits that follow it;
    // joined up, it would swallow the b of the key.
    folder.put("{\"other\":[1,{\"x\":true}],\"k\":1,\"\xef\xbb\xbf"
               "b\":2}");
    waitForTask(folder.open()->writeInt("k", 2));
    const QJsonObject onDisk = QJsonDocument::fromJson(folder.content()).object();
    EXPECT_EQ(onDisk.value("other").toArray().size(), 2);
    EXPECT_EQ(onDisk.value("k").toInteger(), 2);
    // The key begins with U+FEFF, and it is Qt's own reader that parses the file here, so the
    // store has to write the name in a form from which that reader still yields the character.
    EXPECT_EQ(onDisk.value(QChar(0xfeff) + QString("b")).toInteger(), 2) << "as it was named";
}

struct CorruptCase {
    const char* name;
    QByteArray content;
};

class CorruptFile : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptFile, IsMovedAsideSaidWhereAndTheStoreStartsEmpty) {
    StoreFolder folder;
    folder.put(GetParam().content);
    // The message is printed while the store opens, so the capture has to surround that call.
    testing::internal::CaptureStderr();
    auto store = folder.open();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->readText("ondrel_channels_json"), std::nullopt);
    EXPECT_EQ(store->trouble(), StoreTrouble{}) << "nothing to show: nothing is lost";
    const QStringList files = folder.neighbours();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    // The pattern is anchored at both ends: with a single unreadable file the name stops at the Z,
    // with nothing added to make it unique.
    EXPECT_TRUE(QRegularExpression("^preferences\\.json\\.corrupt-\\d{8}T\\d{6}Z$")
                    .match(files[0])
                    .hasMatch())
        << files[0].toStdString();
    QFile aside(folder.folder + "/" + files[0]);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), GetParam().content) << "nothing is lost";
    EXPECT_NE(said.find("moved to " + aside.fileName().toStdString()), std::string::npos)
        << "standard error does not say where it went: " << said;

    // Moving the old file away must leave the store usable: this save creates a new
    // preferences.json that opens normally.
    waitForTask(store->writeInt("k", 1));
    EXPECT_EQ(folder.open()->readInt("k"), 1);
}

// Some cases fail by a narrow margin: c0 af is a two-byte form of "/", ed a0 80 encodes the
// surrogate U+D800, f4 90 80 80 would be U+110000, one past the last code point, and e2 82 lacks
// its third byte. 1e999 is too large for a double, so it condemns the file, whereas the finite
// 1e30 in the kinds table only fails readInt.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptFile,
    testing::Values(CorruptCase{"Empty", ""}, CorruptCase{"NotJson", "{\"k\":"},
                    CorruptCase{"Array", "[1,2]"}, CorruptCase{"Text", "\"x\""},
                    CorruptCase{"TrailingGarbage", "{} {}"},
                    CorruptCase{"InvalidUtf8", "{\"k\":\"\xff\xfe\"}"},
                    CorruptCase{"TooDeep", QByteArray(2000, '[') + QByteArray(2000, ']')},
                    CorruptCase{"Infinity", "{\"k\":1e999}"},
                    // Not strict JSON, though a lenient reader would make something of it.
                    CorruptCase{"InvalidEscape", R"({"k":"a\qb"})"},
                    CorruptCase{"RawControlCharacter", "{\"k\":\"a\tb\"}"},
                    CorruptCase{"OverlongUtf8", "{\"k\":\"\xc0\xaf\"}"},
                    CorruptCase{"EncodedSurrogate", "{\"k\":\"\xed\xa0\x80\"}"},
                    CorruptCase{"BeyondUnicode", "{\"k\":\"\xf4\x90\x80\x80\"}"},
                    CorruptCase{"CutUtf8", "{\"k\":\"\xe2\x82\"}"},
                    CorruptCase{"ByteOrderMark", "\xef\xbb\xbf{\"k\":1}"},
                    CorruptCase{"LeadingZero", R"({"k":01})"},
                    CorruptCase{"TrailingComma", R"({"k":1,})"},
                    CorruptCase{"NonJsonSpace", "{\"k\":1\f}"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the grammar allows is read as it is, however the file was written or how large.
TEST(FileStore, ReadsEveryFormStrictJsonAllows) {
    StoreFolder folder;
    folder.put(" {\r\n\t\"a\" : \"\\u0041\\/\\\"\\\\\\b\\f\\n\\r\\t\xf0\x9f\x8c\xa7\xc3\xa9\" ,"
               "\"k\":-0.5E+1, \"t\":[true,false,null,{}]} ");
    auto store = folder.open();
    EXPECT_EQ(store->readText("a"), QString::fromUtf8("A/\"\\\b\f\n\r\t\xf0\x9f\x8c\xa7\xc3\xa9"));
    // -0.5E+1 is -0.5 times 10, a whole number despite its fraction and exponent, so it reads as
    // -5.
    EXPECT_EQ(store->readInt("k"), -5);
    EXPECT_EQ(folder.neighbours(), QStringList{"preferences.json"}) << "nothing moved aside";
}

TEST(FileStore, AFileOfAnySizeThatParsesIsRead) {
    StoreFolder folder;
    const QString large(17 * 1024 * 1024, u'x');
    waitForTask(folder.open()->writeText("k", large));
    EXPECT_EQ(folder.open()->readText("k"), large);
    EXPECT_EQ(folder.neighbours(), QStringList{"preferences.json"}) << "nothing moved aside";
}

// The names carry the time only to the second, so the two moves normally want the same name, and a
// plain rename would replace the first file. Neither store writes anything, so the two entries
// counted are the two unreadable files.
TEST(CorruptFile, TwoInTheSameSecondAreBothKept) {
    StoreFolder folder;
    folder.put("x");
    folder.open();
    folder.put("y");
    folder.open();
    EXPECT_EQ(folder.neighbours().size(), 2);
}

// The folder would not let the file be renamed at start: it stays, the person is told, and
// it is moved aside before the first save could replace it.
TEST(CorruptFile, ThatCannotBeMovedAsideIsMovedBeforeItIsReplaced) {
    StoreFolder folder;
    folder.put("not json");
    // Atomic because the rename hook may run on the writer thread while the test clears the flag.
    // It is declared before the store, which keeps a hook that refers to it.
    std::atomic<bool> refusing{true};
    StoreOptions options;
    options.calls.rename = [&](const char* from, const char* to) {
        // Only a rename to a ".corrupt-" name is refused; others still reach the system.
        if (refusing && QByteArray(to).contains(".corrupt-")) {
            errno = EACCES;
            return -1;
        }
        return FileCalls::systemRename(from, to);
    };
    testing::internal::CaptureStderr();
    auto store = folder.open(options);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->trouble().kind, StoreTrouble::Kind::Unreadable);
    EXPECT_EQ(folder.neighbours(), QStringList{"preferences.json"});
    EXPECT_NE(said.find("cannot be moved aside"), std::string::npos) << said;

    refusing = false;
    waitForTask(store->writeInt("k", 1));
    const QStringList files = folder.neighbours();
    // One entry is the new preferences.json, the other the old content, moved aside by the save
    // itself now that the rename is allowed.
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    QFile aside(folder.folder + "/" + files.filter("corrupt").value(0));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "not json") << "the unreadable file was replaced";
    EXPECT_EQ(folder.open()->readInt("k"), 1);
    EXPECT_EQ(store->trouble(), StoreTrouble{});
}

// A save that the test can hold inside the writer thread.
struct HeldSave {
    // Guards the fields below while the writer thread is running. The tests set failuresLeft
    // before opening the store and read saved only after waiting for the tasks.
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    // Neither flag is set back, so only the first file write is held; once released, later ones
    // pass straight through.
    bool released = false;
    int failuresLeft = 0;
    std::vector<QJsonObject> saved;

    // Sees each file write's values through the file it writes.
    StoreOptions options(const StoreFolder& folder) {
        StoreOptions options;
        // The hook keeps references to this object and the folder, so both must outlive the store.
        options.aroundWrite = [this, &folder](const std::function<void()>& write) {
            std::unique_lock lock(mutex);
            inside = true;
            changed.notify_all();
            // Waiting gives up the mutex, which lets waitUntilInside and release take it
            // meanwhile.
            changed.wait(lock, [this] { return released; });
            if (failuresLeft > 0) {
                // Throwing before write() is called leaves the file untouched, and nothing is
                // added to saved.
                --failuresLeft;
                throw SaveError("disk full", {StoreTrouble::Kind::DiskFull, {}, {}});
            }
            write();
            saved.push_back(QJsonDocument::fromJson(folder.content()).object());
        };
        return options;
    }
    void waitUntilInside() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return inside; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Appends n when the write succeeds and -n when it fails, so the vector shows both outcome and
// order. The write is taken by value and lives in the coroutine; done is only referred to and must
// outlive the task.
QCoro::Task<> recordDone(QCoro::Task<> write, std::vector<int>& done, int n) {
    try {
        co_await write;
        done.push_back(n);
    } catch (const PlatformError&) {
        done.push_back(-n);
    }
}

TEST(Coalescing, WritesMadeDuringAFileWriteShareTheNextOneAndCompleteInOrder) {
    StoreFolder folder;
    HeldSave held;
    auto store = folder.open(held.options(folder));
    std::vector<int> done;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(recordDone(store->writeInt("k", 1), done, 1));
    // Without this wait, later writes could join the first file write, and the counts below would
    // depend on timing.
    held.waitUntilInside();
    for (int n = 2; n <= 6; ++n) {
        tasks.push_back(recordDone(store->writeInt("k", n), done, n));
    }
    tasks.push_back(recordDone(store->writeText("t", "last"), done, 7));
    held.release();
    for (auto& task : tasks) {
        waitForTask(std::move(task));
    }

    EXPECT_EQ(done, std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
    // Seven writes, two file writes: the first carries k = 1, the second k = 6 and t together. The
    // values 2 to 5 never reach the disk, yet their tasks complete, in order.
    EXPECT_EQ(store->fileWrites(), 2u);
    ASSERT_EQ(held.saved.size(), 2u);
    EXPECT_EQ(held.saved[0].value("k").toInteger(), 1);
    // The text was written while the first save was held, so its absence shows that a save's
    // content is settled before the hook runs.
    EXPECT_FALSE(held.saved[0].contains("t"));
    EXPECT_EQ(held.saved[1].value("k").toInteger(), 6);
    EXPECT_EQ(held.saved[1].value("t").toString(), "last");
    EXPECT_EQ(folder.open()->readText("t"), "last");
}

TEST(Coalescing, AFailedFileWriteFailsItsWritesAndTheNextCarriesEverything) {
    StoreFolder folder;
    HeldSave held;
    held.failuresLeft = 1;
    auto store = folder.open(held.options(folder));
    std::vector<int> done;
    auto first = recordDone(store->writeInt("a", 1), done, 1);
    held.waitUntilInside();
    auto second = recordDone(store->writeInt("b", 2), done, 2);
    held.release();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    // The first save fails and reports -1 for its own write only. The value of a stays in the
    // store, so the save made for b puts both on disk.
    EXPECT_EQ(done, std::vector<int>({-1, 2}));
    auto reopened = folder.open();
    EXPECT_EQ(reopened->readInt("a"), 1);
    EXPECT_EQ(reopened->readInt("b"), 2);
}

TEST(FileStore, ClosingWritesWhatIsStillWaiting) {
    StoreFolder folder;
    {
        auto store = folder.open();
        for (int n = 1; n <= 50; ++n) {
            // The task is dropped, so it falls to the store's destructor, at the end of this
            // block, to get the last value, 50, to disk.
            store->writeInt("k", n); // not waited for
        }
    }
    EXPECT_EQ(folder.open()->readInt("k"), 50);
}

struct PathCase {
    const char* name;
    // Nothing means the variable is unset; an empty array means it is set but empty. It must hold
    // a value when expectedBelowHome is empty, because the test then builds the expected path from
    // it.
    std::optional<QByteArray> xdg;
    QString expectedBelowHome; // empty: expect below the XDG folder
};

class PreferencesPath : public testing::TestWithParam<PathCase> {};

TEST_P(PreferencesPath, FollowsTheXdgRules) {
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    // Asked separately because qgetenv gives an empty array both for an unset variable and for an
    // empty one, and restoring must tell them apart.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    if (GetParam().xdg) {
        qputenv("XDG_CONFIG_HOME", *GetParam().xdg);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
    const NativePath path = defaultPreferencesPath();
    // The variable belongs to the whole process, so it is put back before the check, whatever the
    // outcome, for the tests that follow.
    if (hadXdg) {
        qputenv("XDG_CONFIG_HOME", savedXdg);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Built from bytes, not from a QString, since decoding a path such as the NotUtf8 one would
    // change it.
    const NativePath expected =
        GetParam().expectedBelowHome.isEmpty()
            ? *GetParam().xdg + "/velkin-mixer/preferences.json"
            : QFile::encodeName(QDir::homePath()) + GetParam().expectedBelowHome.toUtf8();
    EXPECT_EQ(path, expected);
}

// An empty or relative value counts as unset, so "cfg" leads to the folder below home and not to
// one below the working directory.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesPath,
    testing::Values(PathCase{"Set", QByteArray("/tmp/cfg"), {}},
                    // Bytes that are no UTF-8 name the very folder they name.
                    PathCase{"NotUtf8", QByteArray("/tmp/caf\xe9\xff"), {}},
                    PathCase{"Unset", std::nullopt, "/.config/velkin-mixer/preferences.json"},
                    PathCase{"Empty", QByteArray(""), "/.config/velkin-mixer/preferences.json"},
                    PathCase{"Relative", QByteArray("cfg"),
                             "/.config/velkin-mixer/preferences.json"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
