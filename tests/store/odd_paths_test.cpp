// Odd things where the preferences file belongs, and names that are not UTF-8. None may stop
// or hang the start; what is there stays; the store says what stands in the way, and the
// values reach a file as soon as there can be one.

#include "store_fixture.h"

#include <QJsonObject>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velkin {
namespace {

using testing_support::StoreFolder;
using Kind = StoreTrouble::Kind;

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

mode_t typeAt(const QString& path) {
    struct stat info {};
    return ::lstat(bytes(path).c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

void makeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = bytes(path);
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

void link(const QString& target, const QString& at) {
    ASSERT_EQ(::symlink(bytes(target).c_str(), bytes(at).c_str()), 0);
}

struct OddCase {
    const char* name;
    // Puts the odd thing at the store's path; gives the file a save writes to, when it can.
    std::function<QString(StoreFolder&)> make;
    Kind atStart;
    // What the first save meets; None when it succeeds.
    Kind firstSave;
};

void PrintTo(const OddCase& value, std::ostream* out) {
    *out << value.name;
}

const OddCase oddCases[] = {
    {"Folder",
     [](StoreFolder& f) {
         QDir().mkpath(f.path);
         return QString();
     },
     Kind::IsAFolder, Kind::IsAFolder},
    // A pipe opened for reading would wait for a writer for ever.
    {"Pipe",
     [](StoreFolder& f) {
         QDir().mkpath(f.folder);
         EXPECT_EQ(::mkfifo(bytes(f.path).c_str(), 0600), 0);
         return QString();
     },
     Kind::NotAFile, Kind::NotAFile},
    {"Socket",
     [](StoreFolder& f) {
         QDir().mkpath(f.folder);
         makeSocket(f.path);
         return QString();
     },
     Kind::NotAFile, Kind::NotAFile},
    {"LinkToAPipe",
     [](StoreFolder& f) {
         QDir().mkpath(f.folder);
         const QString pipe = f.root.path() + "/pipe";
         EXPECT_EQ(::mkfifo(bytes(pipe).c_str(), 0600), 0);
         link(pipe, f.path);
         return QString();
     },
     Kind::NotAFile, Kind::NotAFile},
    // Kept for the file it names: a dotfiles folder not there yet, say.
    {"LinkToNothing",
     [](StoreFolder& f) {
         QDir().mkpath(f.folder);
         QDir().mkpath(f.root.path() + "/dotfiles");
         link("../dotfiles/preferences.json", f.path);
         return f.root.path() + "/dotfiles/preferences.json";
     },
     Kind::DanglingLink, Kind::None},
    {"LinkIntoAMissingFolder",
     [](StoreFolder& f) {
         QDir().mkpath(f.folder);
         link(f.root.path() + "/unmounted/preferences.json", f.path);
         return QString();
     },
     Kind::DanglingLink, Kind::FolderMissing},
    {"LinkLoop",
     [](StoreFolder& f) {
         QDir().mkpath(f.folder);
         link(f.path + ".other", f.path);
         link(f.path, f.path + ".other");
         return QString();
     },
     Kind::Unreadable, Kind::NotAFile},
};

class OddPath : public testing::TestWithParam<OddCase> {};

TEST_P(OddPath, StartsAfreshKeepsItAndSavesOnceItCan) {
    StoreFolder folder;
    const QString savedTo = GetParam().make(folder);
    const mode_t before = typeAt(folder.path);
    testing::internal::CaptureStderr();
    auto store = folder.open();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->readInt("k"), std::nullopt);
    EXPECT_EQ(store->trouble().kind, GetParam().atStart);
    EXPECT_NE(said.find(bytes(folder.path)), std::string::npos) << "stderr: " << said;
    EXPECT_EQ(typeAt(folder.path), before) << "what was at the path was moved or replaced";

    if (GetParam().firstSave == Kind::None) {
        waitForTask(store->writeInt("k", 1));
        EXPECT_EQ(store->trouble(), StoreTrouble{});
        EXPECT_EQ(typeAt(folder.path), before) << "the link was replaced";
        QFile saved(savedTo);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "nothing at " << bytes(savedTo);
        EXPECT_EQ(QJsonDocument::fromJson(saved.readAll()).object().value("k").toInteger(), 1);
        return;
    }
    EXPECT_THROW(waitForTask(store->writeInt("k", 1)), PlatformError);
    EXPECT_EQ(store->trouble().kind, GetParam().firstSave);
    EXPECT_EQ(typeAt(folder.path), before) << "a failed save changed what was at the path";
    EXPECT_FALSE(QFileInfo::exists(folder.root.path() + "/unmounted")) << "a folder was made";

    // Once it is gone, the file goes where it belongs.
    if (before == S_IFDIR) {
        ASSERT_TRUE(QDir().rmdir(folder.path));
    } else {
        ASSERT_EQ(::unlink(bytes(folder.path).c_str()), 0);
    }
    waitForTask(store->writeInt("k", 2));
    EXPECT_EQ(store->trouble(), StoreTrouble{});
    EXPECT_EQ(folder.open()->readInt("k"), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, OddPath, testing::ValuesIn(oddCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A link to a good file is read through and written through, and stays a link.
TEST(OddPath, ALinkToAFileIsFollowedBothWays) {
    StoreFolder folder;
    QDir().mkpath(folder.folder);
    const QString target = folder.root.path() + "/kept.json";
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"k":5})");
    file.close();
    link(target, folder.path);
    auto store = folder.open();
    EXPECT_EQ(store->readInt("k"), 5);
    waitForTask(store->writeInt("k", 6));
    EXPECT_EQ(typeAt(folder.path), S_IFLNK);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("k").toInteger(), 6);
}

// A damaged file behind a link is moved aside where it is; the link stays.
TEST(OddPath, ADamagedFileBehindALinkIsMovedAsideBesideItself) {
    StoreFolder folder;
    QDir().mkpath(folder.folder);
    QDir().mkpath(folder.root.path() + "/dotfiles");
    const QString target = folder.root.path() + "/dotfiles/preferences.json";
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{");
    file.close();
    link(target, folder.path);
    auto store = folder.open();
    EXPECT_EQ(typeAt(folder.path), S_IFLNK);
    EXPECT_EQ(QDir(folder.root.path() + "/dotfiles").entryList({"*.corrupt-*"}).size(), 1);
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// The folder's name is bytes that are no UTF-8: the file goes into that very folder, and
// no other folder appears beside it.
TEST(OddPath, AFolderNameThatIsNotUtf8IsUsedAsItIs) {
    QTemporaryDir root;
    const NativePath config = QFile::encodeName(root.path()) + "/caf\xe9\xff";
    const NativePath path = config + "/velkin-mixer/preferences.json";
    waitForTask(FilePreferencesStore(path).writeInt("k", 3));
    EXPECT_EQ(FilePreferencesStore(path).readInt("k"), 3);
    EXPECT_EQ(entries(QFile::encodeName(root.path()).toStdString()),
              std::vector<std::string>{"caf\xe9\xff"});
    EXPECT_EQ(entries(config.toStdString() + "/velkin-mixer"),
              std::vector<std::string>{"preferences.json"});
}

} // namespace
} // namespace velkin
