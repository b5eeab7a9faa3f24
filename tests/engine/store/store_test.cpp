#include "engine/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "save_conditions.h"

namespace {

namespace fs = std::filesystem;
using eng::Store;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Runs SQL on the database file with a connection of the test's own; returns the rows, one
// string per row with columns joined by '|', or "error: ..." as the only row.
// The connection never checkpoints on close, so a WAL left by a killed writer stays in place.
std::vector<std::string> Sql(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        rows.push_back(std::string("error: ") + sqlite3_errmsg(h));
        sqlite3_close(h);
        return rows;
    }
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    auto collect = [](void* out, int n, char** values, char**) {
        std::string row;
        for (int i = 0; i < n; ++i) {
            if (i) row += '|';
            row += values[i] ? values[i] : "NULL";
        }
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
    };
    char* err = nullptr;
    if (sqlite3_exec(h, sql.c_str(), collect, &rows, &err) != SQLITE_OK) {
        rows.assign(1, std::string("error: ") + (err ? err : "?"));
        sqlite3_free(err);
    }
    sqlite3_close(h);
    return rows;
}

std::vector<std::string> IntegrityCheck(const fs::path& db) { return Sql(db, "PRAGMA integrity_check"); }
const std::vector<std::string> kOk{"ok"};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The store's clock, moved by hand: a wait advances it at once, then runs onWait.
struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::chrono::milliseconds waited{0};
    std::function<void()> onWait;

    Store::Clock get() {
        return {[this] { return now; },
                [this](std::chrono::milliseconds d) {
                    now += d;
                    waited += d;
                    if (onWait) onWait();
                }};
    }
    void Advance(std::chrono::milliseconds d) { now += d; }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "store_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    Store::Diagnostic Sink() {
        return [this](const std::string& line) { diags_.push_back(line); };
    }
    fs::path Db() const { return dir_ / "progress.db"; }
    std::string DiagText() const {
        std::string all;
        for (const auto& d : diags_) all += d + "\n";
        return all;
    }

    fs::path dir_;
    std::vector<std::string> diags_;
};

using Snap = std::vector<std::pair<std::string, Store::Value>>;

bool SameSnapshot(const Snap& a, const Snap& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.isString == y.second.isString &&
               x.second.intValue == y.second.intValue && x.second.stringValue == y.second.stringValue;
    });
}

TEST_F(StoreTest, MemoryStoreReadsDefaultsAndSeesEveryWriteAtOnce) {
    Store s;
    EXPECT_FALSE(s.persistent());
    EXPECT_TRUE(s.databasePath().empty());
    EXPECT_EQ(s.GetInt("TotalDiamonds"), 0);
    EXPECT_EQ(s.GetString("Replay"), "");
    EXPECT_TRUE(s.Snapshot().empty()) << "a read must not create a key";

    s.SetInt("TotalDiamonds", 200);
    EXPECT_EQ(s.GetInt("TotalDiamonds"), 200);
    s.SetInt("TotalDiamonds", s.GetInt("TotalDiamonds") - 200);
    EXPECT_EQ(s.GetInt("TotalDiamonds"), 0);
    s.SetString("Replay", "Replay");
    s.SetString("Tutorial", "");  // stored, although it reads like an absent key
    s.Commit();

    const Snap snap = s.Snapshot();
    ASSERT_EQ(snap.size(), 3u);
    EXPECT_EQ(snap[0].first, "Replay");
    EXPECT_TRUE(snap[0].second.isString);
    EXPECT_EQ(snap[0].second.stringValue, "Replay");
    EXPECT_EQ(snap[1].first, "TotalDiamonds");
    EXPECT_FALSE(snap[1].second.isString);
    EXPECT_EQ(snap[2].first, "Tutorial");
    EXPECT_TRUE(snap[2].second.isString);
}

// Readers keep values while version() stands still: it must move on with every change a read
// could see, and never repeat between stores (a new store may take a freed one's address).
TEST_F(StoreTest, VersionMovesOnWithEveryChangeAndIsNeverShared) {
    Store s(dir_, Sink());
    uint64_t v = s.version();
    const auto moved = [&] {
        const uint64_t now = s.version();
        const bool m = now != v;
        v = now;
        return m;
    };
    s.SetInt("a", 1);
    EXPECT_TRUE(moved()) << "a new key";
    s.SetInt("a", 2);
    EXPECT_TRUE(moved()) << "a changed int";
    s.SetInt("a", 2);
    (void)s.GetInt("a");
    (void)s.GetString("a");  // the other type: a mismatch report, no change
    s.Commit();
    EXPECT_FALSE(moved()) << "an unchanged write, reads and a commit";
    s.SetString("a", "x");
    EXPECT_TRUE(moved()) << "an int turned string";
    s.SetString("a", "y");
    EXPECT_TRUE(moved()) << "a changed string";
    s.SetString("a", "y");
    EXPECT_FALSE(moved());

    std::vector<uint64_t> seen{s.version()};
    for (int i = 0; i < 3; ++i) {
        auto fresh = std::make_unique<Store>();
        seen.push_back(fresh->version());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(StoreTest, ValuesSurviveARestart) {
    const std::string nulInside("a\0b", 3);
    const std::string big(200'000, 'x');
    Snap expected;
    {
        Store s(dir_, Sink());
        ASSERT_TRUE(s.persistent()) << DiagText();
        EXPECT_EQ(s.databasePath(), Db());
        s.SetInt("Level1", 1);
        s.SetInt("Star3", 3);
        s.SetInt("min", INT_MIN);
        s.SetInt("max", INT_MAX);
        s.SetString("CurrentColor", "FF00AA");
        s.SetString("Tutorial", "");
        s.Commit();
        s.SetString("nul", nulInside);
        s.SetString(std::string("k\0ey", 4), "é漢");
        s.SetString("big", big);
        s.SetInt("Star3", 2);
        s.SetString("CurrentColor", "00FF00");
        // No Commit: closing commits what is pending (quit).
        expected = s.Snapshot();
    }
    EXPECT_EQ(expected.size(), 9u);
    EXPECT_EQ(IntegrityCheck(Db()), kOk);
    Store s(dir_, Sink());
    EXPECT_TRUE(SameSnapshot(s.Snapshot(), expected));
    EXPECT_EQ(s.GetString("nul"), nulInside);
    EXPECT_EQ(s.GetInt("min"), INT_MIN);
    EXPECT_TRUE(diags_.empty()) << DiagText();
}

// Commit writes the keys written since the last Commit and no others: a value changed behind
// the store's back (here by another connection) is not overwritten by a later frame's commit.
TEST_F(StoreTest, CommitWritesOnlyChangedKeys) {
    Store s(dir_, Sink());
    s.SetInt("a", 1);
    s.SetInt("b", 2);
    s.Commit();
    ASSERT_EQ(Sql(Db(), "UPDATE kv SET ivalue = 99 WHERE key = 'b'"), std::vector<std::string>{});
    s.SetInt("a", 3);
    s.SetInt("b", 2);  // same value as the store holds: nothing to write
    s.Commit();
    EXPECT_EQ(Sql(Db(), "SELECT key, ivalue FROM kv ORDER BY key"), (std::vector<std::string>{"a|3", "b|99"}));
    EXPECT_TRUE(diags_.empty()) << DiagText();
}

// Another process holding the write lock (a second instance of the game) delays a commit to a
// later frame; nothing is lost and the store stays persistent.
TEST_F(StoreTest, CommitWaitsOutAnotherWriter) {
    Store s(dir_, Sink());
    s.SetInt("a", 1);
    s.Commit();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s.SetInt("a", 2);
    s.SetString("b", "x");
    s.Commit();
    s.Commit();
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(diags_.size(), 1u) << DiagText();
    EXPECT_EQ(s.GetInt("a"), 2);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    s.Commit();
    EXPECT_EQ(Sql(Db(), "SELECT key, ivalue, svalue FROM kv ORDER BY key"),
              (std::vector<std::string>{"a|2|NULL", "b|NULL|x"}));
    EXPECT_EQ(diags_.size(), 1u) << DiagText();
}

// The child writes a counter and its decimal copy as a string in one frame, commits, then
// reports the committed value through the pipe; -1 reports a diagnostic.
[[noreturn]] void RunCounterChild(const fs::path& dir, int fd) {
    const auto report = [fd](int v) {
        if (write(fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(3);
    };
    Store s(dir, [&](const std::string&) { report(-1); });
    for (;;) {
        const int next = s.GetInt("counter") + 1;
        s.SetInt("counter", next);
        s.SetString("mirror", std::to_string(next));
        s.Commit();
        report(s.persistent() ? next : -1);
    }
}

TEST_F(StoreTest, KilledWriterNeverLosesOrTearsACommit) {
    constexpr int kKills = 120;
    std::mt19937 rng(20240611);
    int committed = 0;  // the child's last reported value, or what the file was seen holding
    int landedAhead = 0;
    for (int round = 0; round < kKills; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunCounterChild(dir_, fds[1]);
        }
        close(fds[1]);
        if (round % 2 == 0) {
            // Lands anywhere from start-up (opening, WAL recovery, checks) to the first commits.
            usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
        } else {
            // Lands while the child is committing.
            int first = 0;
            ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
            ASSERT_NE(first, -1) << "the child got a diagnostic";
            committed = std::max(committed, first);
            usleep(std::uniform_int_distribution<unsigned>(0, 1500)(rng));
        }
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
        int v = 0;
        while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
            ASSERT_NE(v, -1) << "the child got a diagnostic";
            committed = std::max(committed, v);
        }
        close(fds[0]);

        // Checked without the store (which would checkpoint on close), so that the next child
        // also starts from a WAL left by a killed writer.
        int onDisk = 0;  // a child killed early may have left no file, or no table yet
        if (fs::exists(Db())) {
            ASSERT_EQ(IntegrityCheck(Db()), kOk) << "after kill " << round;
            const auto rows = Sql(Db(), "SELECT ivalue, (SELECT svalue FROM kv WHERE key = 'mirror') FROM kv"
                                        " WHERE key = 'counter'");
            if (!rows.empty() && !rows[0].starts_with("error: no such table")) {
                const std::string value = rows[0].substr(0, rows[0].find('|'));
                ASSERT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << rows[0];
                onDisk = std::stoi(value);
                ASSERT_EQ(rows[0], value + "|" + value) << "a frame's writes were torn";
            }
        }
        // The child may have committed one value it had no time to report, never more.
        ASSERT_TRUE(onDisk == committed || onDisk == committed + 1)
            << "after kill " << round << ": reported " << committed << ", file holds " << onDisk;
        if (round % 4 == 3) {
            Store s(dir_, Sink());
            ASSERT_TRUE(diags_.empty()) << DiagText();
            ASSERT_EQ(s.GetInt("counter"), onDisk);
            ASSERT_EQ(s.GetString("mirror"), onDisk ? std::to_string(onDisk) : "");
        }
        landedAhead += onDisk == committed + 1;
        committed = onDisk;
    }
    EXPECT_GE(committed, kKills / 2) << "the children hardly committed: the test did not exercise commits";
    RecordProperty("commits", committed);
    RecordProperty("killsAfterAnUnreportedCommit", landedAhead);
}

struct DamageCase {
    const char* name;
    // Writes the damaged database (and maybe companions) in dir.
    std::function<void(const fs::path& dir)> make;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

void MakeRandomBytes(const fs::path& dir) { WriteFile(dir / "progress.db", RandomBytes(4096, 7)); }

void MakeRandomBytesWithCompanions(const fs::path& dir) {
    WriteFile(dir / "progress.db", RandomBytes(20000, 8));
    WriteFile(dir / "progress.db-wal", RandomBytes(5000, 9));
    WriteFile(dir / "progress.db-shm", RandomBytes(32768, 10));
}

void MakeWrongShape(const fs::path& dir) {
    WriteFile(dir / "progress.db", "");
    Sql(dir / "progress.db", "CREATE TABLE kv(k TEXT, v INTEGER); INSERT INTO kv VALUES('TotalDiamonds', 5)");
}

// A genuine store file whose pages after the first (header and schema) are overwritten: it
// opens, but its tables fail the check.
void MakeBrokenPages(const fs::path& dir) {
    {
        Store s(dir, {});
        for (int i = 0; i < 300; ++i) s.SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    std::string bytes = ReadFile(dir / "progress.db");
    ASSERT_GT(bytes.size(), 8192u);
    bytes.replace(4096, bytes.size() - 4096, RandomBytes(bytes.size() - 4096, 11));
    WriteFile(dir / "progress.db", bytes);
}

std::string Stamp(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

class DamagedFileTest : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, IsSetAsideAndTheStoreStartsFresh) {
    GetParam().make(dir_);
    std::map<std::string, std::string> original;  // suffix → bytes
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(Db().string() + suffix)) original[suffix] = ReadFile(Db().string() + suffix);
    // Earlier set-aside files for this second and the next: they must not be replaced.
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> earlier;
    for (std::time_t t : {now, now + 1}) {
        earlier.push_back(dir_ / ("progress.db.damaged-" + Stamp(t)));
        WriteFile(earlier.back(), "earlier");
    }

    {
        Store s(dir_, Sink());
        ASSERT_TRUE(s.persistent()) << DiagText();
        ASSERT_EQ(diags_.size(), 1u) << DiagText();
        s.SetInt("TotalDiamonds", 1234);
    }
    for (const auto& p : earlier) EXPECT_EQ(ReadFile(p), "earlier") << p;

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("progress.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            ReadFile(e.path()) != "earlier")
            aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    for (const auto& [suffix, bytes] : original)
        EXPECT_TRUE(ReadFile(aside[0].string() + suffix) == bytes) << "the set-aside file" << suffix << " changed";
    EXPECT_TRUE(Contains(diags_[0], Db().string())) << diags_[0];
    EXPECT_TRUE(Contains(diags_[0], aside[0].string())) << diags_[0];

    diags_.clear();
    EXPECT_EQ(IntegrityCheck(Db()), kOk);
    Store s(dir_, Sink());
    EXPECT_EQ(s.GetInt("TotalDiamonds"), 1234);
    EXPECT_TRUE(diags_.empty()) << DiagText();
}

INSTANTIATE_TEST_SUITE_P(Store, DamagedFileTest,
                         ::testing::Values(DamageCase{"RandomBytes", MakeRandomBytes},
                                           DamageCase{"RandomBytesWithWalAndShm", MakeRandomBytesWithCompanions},
                                           DamageCase{"WrongTableShape", MakeWrongShape},
                                           DamageCase{"BrokenPages", MakeBrokenPages}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ValuesOfTheWrongFormAreSkippedAndKept) {
    {
        Store s(dir_, Sink());
        s.SetInt("TotalDiamonds", 500);
        s.SetString("Tutorial", "OK");
    }
    const std::vector<std::string> bad{"unknownType", "typeAsText", "intAsText", "intTooBig", "stringIsNull"};
    ASSERT_EQ(Sql(Db(), "INSERT INTO kv VALUES ('unknownType', 7, 1, NULL), ('typeAsText', 'int', 1, NULL),"
                        " ('intAsText', 1, 'abc', NULL), ('intTooBig', 1, 4294967296, NULL),"
                        " ('stringIsNull', 2, NULL, NULL)"),
              std::vector<std::string>{});
    {
        Store s(dir_, Sink());
        ASSERT_TRUE(s.persistent());
        EXPECT_EQ(s.GetInt("TotalDiamonds"), 500);
        EXPECT_EQ(s.GetString("Tutorial"), "OK");
        ASSERT_EQ(diags_.size(), bad.size()) << DiagText();
        for (size_t i = 0; i < bad.size(); ++i) {
            EXPECT_EQ(std::count_if(diags_.begin(), diags_.end(),
                                    [&](const std::string& d) { return Contains(d, "\"" + bad[i] + "\""); }),
                      1)
                << bad[i] << "\n"
                << DiagText();
            EXPECT_EQ(s.GetInt(bad[i]), 0);
        }
        EXPECT_EQ(s.Snapshot().size(), 2u);
        s.SetInt("intTooBig", 5);  // a write replaces the bad row
        s.SetInt("TotalDiamonds", 600);
    }
    EXPECT_EQ(Sql(Db(), "SELECT count(*) FROM kv"), std::vector<std::string>{"7"}) << "a bad row was lost";
    EXPECT_EQ(Sql(Db(), "SELECT type, ivalue FROM kv WHERE key = 'intTooBig'"), std::vector<std::string>{"1|5"});
}

TEST_F(StoreTest, ReadingTheOtherTypeGivesTheDefaultAndReportsOncePerKey) {
    {
        Store s(dir_, Sink());
        s.SetString("Tutorial", "OK");
        s.SetInt("Endless", 1);
        EXPECT_EQ(s.GetInt("Tutorial"), 0);
        EXPECT_EQ(s.GetInt("Tutorial"), 0);
        EXPECT_EQ(s.GetString("Endless"), "");
        EXPECT_EQ(s.GetString("Endless"), "");
        EXPECT_EQ(diags_.size(), 2u) << DiagText();
        EXPECT_EQ(s.GetString("Tutorial"), "OK");
        EXPECT_EQ(s.GetInt("Endless"), 1);

        // Writing the other type replaces the value: the new type wins, and a wrong read of the
        // new type is reported anew.
        diags_.clear();
        s.SetInt("Tutorial", 5);
        EXPECT_EQ(s.GetInt("Tutorial"), 5);
        EXPECT_EQ(s.GetString("Tutorial"), "");
        EXPECT_EQ(s.GetString("Tutorial"), "");
        EXPECT_EQ(diags_.size(), 1u) << DiagText();
        s.Commit();
        s.SetString("Endless", "x");
    }
    diags_.clear();
    Store s(dir_, Sink());
    const Snap snap = s.Snapshot();
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap[0].first, "Endless");
    EXPECT_TRUE(snap[0].second.isString);
    EXPECT_EQ(snap[0].second.stringValue, "x");
    EXPECT_EQ(snap[1].first, "Tutorial");
    EXPECT_FALSE(snap[1].second.isString);
    EXPECT_EQ(snap[1].second.intValue, 5);
    EXPECT_TRUE(diags_.empty()) << DiagText();
}

// Root ignores permission bits, and CI runs the tests as root: a forked child that is to meet
// the refusals a player meets gives up root for "nobody" (no supplementary groups either).
bool BecomeNobody() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 && geteuid() == 65534;
}

// Runs `body` in a child process that cannot write what it does not own (as "nobody" when the
// test runs as root, who ignores permissions); returns what the body wrote to its string.
std::string InUnprivilegedChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "error: pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!BecomeNobody()) _exit(3);
        const std::string out = body();
        if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(4);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "error: child status " + std::to_string(status);
    return out;
}

// Runs a test's body as a player would meet the file system: as root, in a forked child that has
// become "nobody", its failures printed there and failing the test here. `dir` is opened to
// that user.
void AsPlayer(const fs::path& dir, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    fs::permissions(dir, fs::perms::all);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!BecomeNobody()) _exit(3);
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception: " << e.what();
        }
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the body, run as nobody, failed (status " << status
                                                               << ")";
}

struct UnwritableCase {
    const char* name;
    // Prepares dir_ and returns the data folder to open.
    std::function<fs::path(const fs::path& dir)> make;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableFolderTest : public StoreTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableFolderTest, KeepsValuesInMemoryAndSaysSoOnce) {
    const fs::path dataDir = GetParam().make(dir_);
    AsPlayer(dir_, [&] {
        Store s(dataDir, Sink());
        EXPECT_FALSE(s.persistent());
        ASSERT_EQ(diags_.size(), 1u) << DiagText();
        EXPECT_TRUE(Contains(diags_[0], "memory")) << diags_[0];
        s.SetInt("TotalDiamonds", 42);
        s.SetString("Replay", "Replay");
        s.Commit();
        s.SetInt("TotalDiamonds", 43);
        s.Commit();
        EXPECT_EQ(s.GetInt("TotalDiamonds"), 43);
        EXPECT_EQ(s.GetString("Replay"), "Replay");
        EXPECT_EQ(diags_.size(), 1u) << DiagText();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Store, UnwritableFolderTest,
    ::testing::Values(UnwritableCase{"FolderPathRunsThroughAFile",
                                     [](const fs::path& dir) {
                                         WriteFile(dir / "file", "x");
                                         return dir / "file" / "data";
                                     }},
                      UnwritableCase{"ReadOnlyEmptyFolder",
                                     [](const fs::path& dir) {
                                         fs::create_directory(dir / "data");
                                         fs::permissions(dir / "data", fs::perms::owner_read | fs::perms::owner_exec);
                                         return dir / "data";
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A save that cannot be written (its folder or the file itself read-only) is still read, so
// the progress is shown and kept in memory.
TEST_F(StoreTest, ReadOnlySaveStillShowsTheProgress) {
    AsPlayer(dir_, [&] {
        const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
            const fs::path dataDir = dir_ / (folder ? "folder" : "file");
            {
                Store s(dataDir, Sink());
                s.SetInt("TotalDiamonds", 777);
            }
            fs::permissions(folder ? dataDir : dataDir / "progress.db", readOnly);
            diags_.clear();
            Store s(dataDir, Sink());
            EXPECT_FALSE(s.persistent());
            EXPECT_EQ(s.GetInt("TotalDiamonds"), 777);
            s.SetInt("TotalDiamonds", 778);
            s.Commit();
            EXPECT_EQ(s.GetInt("TotalDiamonds"), 778);
            EXPECT_EQ(diags_.size(), 1u) << DiagText();
        }
    });
}

// A folder where the database belongs can never be opened: it is set aside like a damaged file.
TEST_F(StoreTest, FolderInPlaceOfTheDatabaseIsSetAside) {
    fs::create_directory(Db());
    WriteFile(Db() / "inside", "kept");
    {
        Store s(dir_, Sink());
        EXPECT_TRUE(s.persistent());
        s.SetInt("TotalDiamonds", 5);
    }
    ASSERT_EQ(diags_.size(), 1u) << DiagText();
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().starts_with("progress.db.damaged-")) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0] / "inside"), "kept");
    EXPECT_EQ(Store(dir_, Sink()).GetInt("TotalDiamonds"), 5);
}

// A commit that fails on the disk keeps its changes and is tried again after a back-off, so a
// freed disk saves them; meanwhile the store says saving is failing.
TEST_F(StoreTest, FailedCommitIsRetriedAndAFreedDiskSavesAgain) {
    FakeClock clock;
    Store s(dir_, Sink(), clock.get());
    s.SetInt("TotalDiamonds", 100);
    s.Commit();
    ASSERT_TRUE(diags_.empty()) << DiagText();
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        s.SetInt("TotalDiamonds", 200);
        s.SetString("big", std::string(300'000, 'b'));
        s.Commit();
        EXPECT_TRUE(s.savesFailing());
        EXPECT_TRUE(s.persistent());
        clock.Advance(Store::kFirstRetry);
        s.Commit();  // the disk is still full: fails again, quietly; the next try is 2 × kFirstRetry on
        EXPECT_TRUE(s.savesFailing());
    }
    ASSERT_EQ(diags_.size(), 1u) << DiagText();
    EXPECT_TRUE(Contains(diags_[0], Db().string())) << diags_[0];
    EXPECT_TRUE(Contains(diags_[0], "not being saved")) << diags_[0];
    EXPECT_EQ(s.GetInt("TotalDiamonds"), 200);
    EXPECT_EQ(IntegrityCheck(Db()), kOk);
    EXPECT_EQ(Sql(Db(), "SELECT ivalue FROM kv WHERE key = 'TotalDiamonds'"), std::vector<std::string>{"100"});

    // Space is back, but no commit is tried before the (doubled) back-off has passed.
    s.SetInt("TotalDiamonds", 300);
    clock.Advance(2 * Store::kFirstRetry - std::chrono::milliseconds(1));
    s.Commit();
    EXPECT_TRUE(s.savesFailing());
    EXPECT_EQ(Sql(Db(), "SELECT ivalue FROM kv WHERE key = 'TotalDiamonds'"), std::vector<std::string>{"100"});
    clock.Advance(std::chrono::milliseconds(1));
    s.Commit();  // saves everything still pending
    EXPECT_FALSE(s.savesFailing());
    ASSERT_EQ(diags_.size(), 2u) << DiagText();
    EXPECT_TRUE(Contains(diags_[1], "saved")) << diags_[1];
    EXPECT_EQ(Sql(Db(), "SELECT key, ivalue, length(svalue) FROM kv ORDER BY key"),
              (std::vector<std::string>{"TotalDiamonds|300|NULL", "big|NULL|300000"}));
}

// A disk full at launch leaves the save unopened; opening is tried again with the back-off of
// a failed commit, so once space returns the changes of the session are saved, over the save
// read at launch.
TEST_F(StoreTest, FullDiskAtLaunchSavesOnceSpaceReturns) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a save from earlier" : "no save yet");
        const fs::path data = dir_ / (existing ? "existing" : "fresh");
        if (existing) {
            Store earlier(data, Sink());
            earlier.SetInt("TotalDiamonds", 2500);
            earlier.SetString("Tutorial", "OK");
        }
        diags_.clear();
        FakeClock clock;
        std::optional<Store> s;
        {
            FileSizeLimit full(0);
            ASSERT_TRUE(full.ok());
            s.emplace(data, Sink(), clock.get());
            EXPECT_FALSE(s->persistent());
            EXPECT_TRUE(s->savesFailing());
            EXPECT_EQ(s->GetInt("TotalDiamonds"), existing ? 2500 : 0);
            s->SetInt("TotalDiamonds", s->GetInt("TotalDiamonds") + 100);
            clock.Advance(Store::kFirstRetry);
            s->Commit();  // still full: tried again later, quietly
            EXPECT_FALSE(s->persistent());
        }
        ASSERT_EQ(diags_.size(), 1u) << DiagText();
        EXPECT_TRUE(Contains(diags_[0], "tried again")) << diags_[0];
        s->SetInt("Level1", 1);
        s->Commit();  // the doubled back-off has not passed
        EXPECT_FALSE(s->persistent());
        clock.Advance(2 * Store::kFirstRetry);
        s->Commit();
        EXPECT_TRUE(s->persistent());
        EXPECT_FALSE(s->savesFailing());
        ASSERT_EQ(diags_.size(), 2u) << DiagText();
        EXPECT_TRUE(Contains(diags_[1], "progress is saved")) << diags_[1];
        s.reset();
        EXPECT_EQ(IntegrityCheck(data / "progress.db"), kOk);
        EXPECT_EQ(Sql(data / "progress.db", "SELECT key, ivalue, svalue FROM kv ORDER BY key"),
                  existing ? (std::vector<std::string>{"Level1|1|NULL", "TotalDiamonds|2600|NULL", "Tutorial|NULL|OK"})
                           : (std::vector<std::string>{"Level1|1|NULL", "TotalDiamonds|100|NULL"}));
    }
}

// A lock that could not be taken at launch (here a folder is in the lock file's place): the
// save is read and opening is tried again; once the lock can be taken the changes are saved,
// unless the file was changed meanwhile, by a game that could lock it.
TEST_F(StoreTest, WithoutTheLockAtLaunchASaveChangedMeanwhileIsNotOverwritten) {
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile ? "changed meanwhile" : "unchanged");
        const fs::path data = dir_ / (changedMeanwhile ? "changed" : "unchanged");
        {
            Store earlier(data, Sink());
            earlier.SetInt("TotalDiamonds", 2500);
        }
        fs::remove(data / "save.lock");
        fs::create_directory(data / "save.lock");
        diags_.clear();
        FakeClock clock;
        Store s(data, Sink(), clock.get());
        EXPECT_FALSE(s.persistent());
        ASSERT_EQ(s.GetInt("TotalDiamonds"), 2500);
        ASSERT_EQ(diags_.size(), 1u) << DiagText();
        EXPECT_TRUE(Contains(diags_[0], "tried again")) << diags_[0];
        s.SetInt("TotalDiamonds", 2600);
        fs::remove(data / "save.lock");
        if (changedMeanwhile) {
            ASSERT_EQ(Sql(data / "progress.db", "UPDATE kv SET ivalue = 500 WHERE key = 'TotalDiamonds'"),
                      std::vector<std::string>{});
        }
        clock.Advance(Store::kFirstRetry);
        s.Commit();
        EXPECT_EQ(s.persistent(), !changedMeanwhile);
        EXPECT_EQ(s.savesFailing(), changedMeanwhile);
        ASSERT_EQ(diags_.size(), 2u) << DiagText();
        EXPECT_TRUE(Contains(diags_[1], changedMeanwhile ? "changed by another game" : "progress is saved")) << diags_[1];
        EXPECT_EQ(Sql(data / "progress.db", "SELECT ivalue FROM kv WHERE key = 'TotalDiamonds'"),
                  std::vector<std::string>{changedMeanwhile ? "500" : "2600"});
    }
}

// The last commit, at quit, waits a bounded time for another process's lock; what still could
// not be written is named.
TEST_F(StoreTest, QuitCommitWaitsOutALockForABoundedTime) {
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "lock released after 300 ms" : "lock held throughout");
        diags_.clear();
        fs::remove_all(dir_ / "data");
        const fs::path data = dir_ / "data";
        FakeClock clock;
        auto s = std::make_unique<Store>(data, Sink(), clock.get());
        s->SetInt("TotalDiamonds", 1);
        s->Commit();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((data / "progress.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        s->SetInt("TotalDiamonds", 2);
        s->SetString("Replay", "");
        s->Commit();  // finds the lock taken: kept for later
        EXPECT_EQ(clock.waited.count(), 0) << "a frame's commit never waits";
        bool holding = true;
        clock.onWait = [&] {
            if (holding && released && clock.waited >= std::chrono::milliseconds(300)) {
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
                holding = false;
            }
        };
        s.reset();
        if (holding) sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(Sql(data / "progress.db", "SELECT ivalue FROM kv WHERE key = 'TotalDiamonds'"),
                  std::vector<std::string>{released ? "2" : "1"});
        if (released) {
            EXPECT_LT(clock.waited, Store::kQuitLockWait);
            EXPECT_EQ(diags_.size(), 1u) << DiagText();  // only the busy notice of the per-frame commit
        } else {
            EXPECT_GE(clock.waited, Store::kQuitLockWait);
            EXPECT_LT(clock.waited, Store::kQuitLockWait + std::chrono::milliseconds(100));
            ASSERT_EQ(diags_.size(), 2u) << DiagText();
            EXPECT_TRUE(Contains(diags_[1], "2 changed values were not saved")) << diags_[1];
            EXPECT_TRUE(Contains(diags_[1], "\"TotalDiamonds\", \"Replay\"")) << diags_[1];
        }
    }
}

// Two games started at the same moment on one folder, empty or holding a damaged save: one
// game writes the folder at a time. A game that starts while the other runs says so and keeps
// its values in memory; the damaged file is set aside once, as found, and nothing either game
// saved is lost.
TEST_F(StoreTest, TwoGamesStartingAtOnceOnOneFolderNeverWriteItTogether) {
    constexpr int kRounds = 30;
    constexpr int kMemoryOnly = 6;  // exit status: not persistent, for another game running
    for (const bool damaged : {false, true}) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(damaged ? "damaged" : "empty") + " folder, round " + std::to_string(round));
            const fs::path data = dir_ / ((damaged ? "damaged" : "empty") + std::to_string(round));
            const std::string garbage = RandomBytes(3000, static_cast<unsigned>(round));
            if (damaged) {
                fs::create_directories(data);
                WriteFile(data / "progress.db", garbage);
            }
            const std::array<int, 2> statuses = RunTwoAtOnce([&](int child) {
                std::string said;
                int status;
                {
                    Store s(data, [&](const std::string& line) { said += line + "\n"; });
                    s.SetInt("child" + std::to_string(child), 1);
                    if (s.persistent())
                        status = said.empty() || (damaged && Contains(said, "set aside as")) ? 0 : 5;
                    else
                        status = Contains(said, "another game is running") && s.savesFailing() ? kMemoryOnly : 4;
                }
                if (status != 0 && status != kMemoryOnly) std::fprintf(stderr, "child %d: %s", child, said.c_str());
                return status;
            });
            std::vector<std::string> saved;
            for (int child = 0; child < 2; ++child) {
                ASSERT_TRUE(statuses[child] == 0 || statuses[child] == kMemoryOnly)
                    << "child " << child << " exited " << statuses[child]
                    << " (4 = memory only without saying why, 5 = an unexpected diagnostic)";
                if (statuses[child] == 0) saved.push_back("child" + std::to_string(child));
            }
            ASSERT_FALSE(saved.empty()) << "neither game saved";
            ASSERT_EQ(Sql(data / "progress.db", "SELECT key FROM kv ORDER BY key"), saved);
            std::vector<fs::path> aside;
            for (const auto& e : fs::directory_iterator(data))
                if (e.path().filename().string().starts_with("progress.db.damaged-")) aside.push_back(e.path());
            ASSERT_EQ(aside.size(), damaged ? 1u : 0u);
            if (damaged) {
                ASSERT_TRUE(ReadFile(aside[0]) == garbage) << "the damaged file changed";
            }
        }
    }
}

// Two games as a player may run them: B starts first and later takes a video reward, A starts while B runs
// and buys two colours. Only B saves; A says so, shows the purse as saved and spends in memory.
// The file ends as B alone left it: no diamond made or lost.
TEST_F(StoreTest, ASecondGameOnTheFolderPlaysWithoutSaving) {
    {
        Store seed(dir_, Sink());
        seed.SetString("Tutorial", "OK");
        seed.SetInt("TotalDiamonds", 2500);
    }
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t b = fork();
    ASSERT_GE(b, 0);
    if (b == 0) {
        close(ready[0]);
        close(go[1]);
        int status = 0;
        {
            Store s(dir_, [&](const std::string&) { status = 4; });
            if (!s.persistent()) _exit(3);
            char c = 'r';
            if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(5);
            s.SetInt("TotalDiamonds", s.GetInt("TotalDiamonds") + 100);  // the reward
            s.Commit();
        }
        _exit(status);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    {
        Store a(dir_, Sink());
        EXPECT_FALSE(a.persistent());
        EXPECT_TRUE(a.savesFailing()) << "the notice must show";
        ASSERT_EQ(diags_.size(), 1u) << DiagText();
        EXPECT_TRUE(Contains(diags_[0], "another game is running")) << diags_[0];
        EXPECT_TRUE(Contains(diags_[0], "2 saved values in it were read")) << diags_[0];
        ASSERT_EQ(a.GetInt("TotalDiamonds"), 2500);
        for (const char* colour : {"3BFFED", "FF5E5E"}) {
            a.SetInt("TotalDiamonds", a.GetInt("TotalDiamonds") - 1000);
            a.SetString(colour, colour);
            a.Commit();
        }
        EXPECT_EQ(a.GetInt("TotalDiamonds"), 500);
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(b, &status, 0), b);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(ready[0]);
    close(go[1]);
    EXPECT_EQ(Sql(Db(), "SELECT key, ivalue, svalue FROM kv ORDER BY key"),
              (std::vector<std::string>{"TotalDiamonds|2600|NULL", "Tutorial|NULL|OK"}));

    // B has quit: the next game saves again.
    diags_.clear();
    Store next(dir_, Sink());
    EXPECT_TRUE(next.persistent());
    EXPECT_TRUE(diags_.empty()) << DiagText();
}

// A read-only folder holding a WAL a crash left behind and no -shm: the WAL's committed state
// is what is read; where even that cannot be done, the message says the values may be older.
TEST_F(StoreTest, ReadOnlyFolderWithAStaleWalReadsTheLastSave) {
    const fs::path data = dir_ / "data";
    {
        Store s(data, Sink());
        s.SetInt("TotalDiamonds", 100);
    }
    // A later write that stays in the WAL (no checkpoint on close), then the -shm goes, as
    // after a crash and a reboot.
    ASSERT_EQ(Sql(data / "progress.db", "UPDATE kv SET ivalue = 250 WHERE key = 'TotalDiamonds'"),
              std::vector<std::string>{});
    fs::remove(data / "progress.db-shm");
    ASSERT_GT(fs::file_size(data / "progress.db-wal"), 0u);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const bool tempUsable : {true, false}) {
        SCOPED_TRACE(tempUsable ? "temporary folder usable" : "no temporary folder");
        const std::string out = InUnprivilegedChild([&] {
            if (!tempUsable) setenv("TMPDIR", "/nonexistent/hookrun", 1);
            std::string said;
            Store s(data, [&](const std::string& line) { said += line; });
            return std::to_string(s.GetInt("TotalDiamonds")) + "|" + (s.savesFailing() ? "failing" : "saving") +
                   "|" + said;
        });
        ASSERT_FALSE(out.starts_with("error")) << out;
        EXPECT_TRUE(out.starts_with(tempUsable ? "250|failing|" : "100|failing|")) << out;
        EXPECT_EQ(Contains(out, "may be older"), !tempUsable) << out;
        EXPECT_TRUE(Contains(out, "1 saved value in it was read")) << out;
    }
    EXPECT_TRUE(fs::exists(data / "progress.db-wal")) << "the WAL beside the save is left alone";
}

}  // namespace
