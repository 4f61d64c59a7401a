// The output file through the real binary: what a name leads to decides
// how it is written, and whether it is refused; an earlier output is
// replaced only by a whole conversion.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "microdem_writer.h"
#include "output/output_file.h"
#include "support/fixtures.h"
#include "support/call_pause.h"
#include "support/stop_while_writing.h"
#include "support/processes.h"
#include "support/reasons.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

using fixtures::three_by_two_usgs;
using testing_support::run_shell;
using testing_support::RunResult;
using testing_support::SameBytes;
using testing_support::shell_quoted;
using testing_support::TempDir;
using transcript::kIsInput;
using transcript::output_asked;
using transcript::why_not_open;

std::string whole_run(const std::vector<std::string>& output_failures = {}) {
    return transcript::whole_run(transcript::three_by_two_header_echo(), transcript::three_by_two_corner_echo(),
                                 transcript::input_asked(), output_asked(output_failures));
}

std::string names_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& name : names) all += name + " ";
    return all;
}

// How sh starts the converter: commands before it (such as "ulimit -f
// 50"), redirections of its own (such as "3< in.dem"), and what follows
// it (such as "| cat > f"); its standard output goes to a file of the
// run's own unless stdout_to names one.
struct Shell {
    std::string before = {};
    std::string as_user = {};  // a command the converter runs under, such as setpriv
    std::string binary = {};   // the converter to run, if not the build's (a copy another user can run)
    std::string redirections = {};
    std::string tail = {};
    std::string stdout_to = {};
};

// The converter started by sh in dir, on script.
RunResult run_by_shell(const TempDir& dir, const std::string& script, const Shell& shell) {
    TempDir side;
    side.write("stdin", script);
    auto at = [&](const char* name) { return shell_quoted((side / name).string()); };
    std::string out = shell.stdout_to.empty() ? at("out") : shell_quoted(shell.stdout_to);
    std::string command =
        "cd " + shell_quoted(dir.path().string()) + " && { " + shell.before + (shell.before.empty() ? "" : "; ") +
        shell.as_user + " " +
        testing_support::runner_command(shell.binary.empty() ? testing_support::converter_binary() : shell.binary) +
        " < " + at("stdin") + " " + shell.redirections + " > " + out + " 2> " + at("err") + "; echo $? > " +
        at("status") + "; }" + shell.tail;
    RunResult r;
    if (run_shell(command) != 0) return r;
    r.out = shell.stdout_to.empty() ? side.read("out") : "";
    r.err = side.read("err");
    r.exit_status = std::stoi(side.read("status"));
    return r;
}

// The names of the system's own for a descriptor that the converter was
// started with lead to what it has open: the input is refused through
// them, as under its own name.
TEST(Output, DescriptorNamesOfTheInputAreRefused) {
    SKIP_ON_THE_WINDOWS_BUILD("descriptors a POSIX shell hands on");
    const std::vector<std::uint8_t> bytes = fixtures::three_by_two();
    const std::string input(bytes.begin(), bytes.end());
    TempDir dir;
    dir.write("in.dem", input);
    RunResult r = run_by_shell(dir, "in.dem\n/dev/fd/3\n/proc/self/fd/3\nout.dem\n", {.redirections = "3< in.dem"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, why_not_open("/dev/fd/3", kIsInput) + why_not_open("/proc/self/fd/3", kIsInput));
    EXPECT_TRUE(SameBytes(whole_run({"/dev/fd/3", "/proc/self/fd/3"}), r.out));
    EXPECT_TRUE(SameBytes(input, dir.read("in.dem")));
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

// A descriptor's name is written through that very descriptor, as the
// shell's >&3 writes it, never by opening its file anew: one open for
// appending is appended to, its earlier lines kept; one that is not is
// written from where it stands, and a longer file keeps no tail of its old
// bytes; a pipe is written.
TEST(Output, DescriptorNamesAreWrittenThroughTheDescriptor) {
    SKIP_ON_THE_WINDOWS_BUILD("descriptors a POSIX shell hands on");
    const std::string usgs = three_by_two_usgs();
    const std::string long_file(3 * usgs.size(), 'Z');
    struct Case {
        const char* what;
        std::string before;  // what the shell does first, with descriptor 3
        std::string earlier;
        std::string after;
    } cases[] = {
        {"open for reading and writing, at its start", "exec 3<> f.usgs", long_file, usgs},
        {"open for appending", "exec 3>> f.usgs", "an earlier line\n", "an earlier line\n" + usgs},
        {"open for reading and writing, five bytes read", "exec 3<> f.usgs; dd bs=5 count=1 <&3 >/dev/null 2>&1",
         long_file, "ZZZZZ" + usgs},
    };
    for (const char* name : {"/dev/fd/3", "/proc/self/fd/3"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            TempDir dir;
            dir.write("in.dem", fixtures::three_by_two());
            dir.write("f.usgs", c.earlier);
            RunResult r = run_by_shell(dir, "in.dem\n" + std::string(name) + "\n", {.before = c.before});
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(SameBytes(c.after, dir.read("f.usgs")));
            EXPECT_EQ(names_in(dir), "f.usgs in.dem ");
        }

        SCOPED_TRACE(std::string(name) + ", a pipe");
        TempDir piped;
        piped.write("in.dem", fixtures::three_by_two());
        RunResult r = run_by_shell(piped, "in.dem\n" + std::string(name) + "\n",
                                   {.redirections = "3>&1", .tail = " | cat > piped.usgs"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(usgs, piped.read("piped.usgs")));
    }
}

// Standard output redirected into a file: that file, by its name, is
// refused as the output, since the dialogue is written into it.
TEST(Output, FileThatIsTheStandardOutputIsRefused) {
    SKIP_ON_THE_WINDOWS_BUILD(
        "Wine tells nothing of a standard handle that is a Unix file: "
        "GetFileInformationByHandle fails on it");
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r = run_by_shell(dir, "in.dem\nx.dem\nout.dem\n", {.stdout_to = (dir / "x.dem").string()});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err,
              "brunavel: 'x.dem' is the standard output, where the dialogue is written; name a file or a FIFO\n");
    EXPECT_TRUE(SameBytes(whole_run({"x.dem"}), dir.read("x.dem")));
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

// A regular file under /dev/shm (a tmpfs of the system's) is judged as any
// other: another MicroDem file there is refused, an earlier output there
// replaced whole, with nothing left beside it.
TEST(Output, RegularFilesUnderDevAreJudgedAsAnyOther) {
    SKIP_ON_THE_WINDOWS_BUILD("/dev/shm is Linux's");
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec)) GTEST_SKIP() << "no /dev/shm here";
    std::string folder = "/dev/shm/brunavel-test-" + std::to_string(getpid());
    fs::create_directory(folder);
    std::unique_ptr<void, void (*)(void*)> removed(&folder, [](void* f) {
        std::error_code ignored;
        fs::remove_all(*static_cast<std::string*>(f), ignored);
    });
    const std::vector<std::uint8_t> input = fixtures::three_by_two();
    TempDir dir;
    dir.write("in.dem", input);
    {
        std::ofstream other(folder + "/other.dem", std::ios::binary);
        other.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        std::ofstream(folder + "/out.usgs") << "an earlier output";
    }
    std::string other = folder + "/other.dem";
    std::string out = folder + "/out.usgs";
    RunResult r = testing_support::run_brunavel(dir, "in.dem\n" + other + "\n" + out + "\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "brunavel: '" + other + "' is a MicroDem DEM file; brunavel never overwrites one\n");
    EXPECT_TRUE(SameBytes(whole_run({other}), r.out));
    EXPECT_EQ(fs::file_size(other), input.size());
    auto written = [&] {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), written()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);

    // Through a link on this file system to that file on another: it is
    // replaced there, and the link stays.
    std::ofstream(out, std::ios::trunc) << "an earlier output";
    fs::create_symlink(out, dir / "link.usgs");
    r = testing_support::run_brunavel(dir, "in.dem\nlink.usgs\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), written()));
    EXPECT_TRUE(fs::is_symlink(dir / "link.usgs"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
    EXPECT_EQ(names_in(dir), "in.dem link.usgs ");
}

// A link in another folder leads where its target says from that folder,
// not from the current one: the file there is replaced, or made where the
// link leads nowhere yet, and the link stays.
TEST(Output, LinkInAnotherFolderLeadsFromItsOwnFolder) {
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "to an earlier output" : "to no file yet");
        if (!earlier && testing_support::runs_windows_build()) {
            std::cout << "left out: a link to no file yet (Windows makes no file through a POSIX link)\n";
            continue;
        }
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        fs::create_directories(dir / "links");
        fs::create_directories(dir / "data");
        if (earlier) dir.write("data/out.usgs", std::string("an earlier output"));
        fs::create_symlink("../data/out.usgs", dir / "links/out.usgs");
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nlinks/out.usgs\n");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(whole_run(), r.out));
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("data/out.usgs")));
        EXPECT_TRUE(fs::is_symlink(dir / "links/out.usgs"));
        EXPECT_EQ(names_in(dir), "data in.dem links ");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), {}), 1);
    }
}

// A conversion that lacks elevations of its input (the file is cut, or a
// read fails in the grid) or whose input lacks the signature byte is kept
// under a new name, with its warning, but never takes the place of an
// existing output: that is left as it was, and standard error says so.
TEST(Output, CutOrDoubtfulInputLeavesAnExistingOutput) {
    std::vector<std::uint8_t> whole = fixtures::three_by_two();
    microdem::Header unsigned_header = fixtures::three_by_two_header();
    unsigned_header.signature = 10;
    const std::string no_signature =
        "brunavel: warning: the input file 'in.dem' lacks the MicroDem signature byte (13) after its text prefix; it "
        "is most likely not a MicroDem file\n";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> input;
        std::string warning;
        testing_support::RunOptions options;
        bool posix_only;
        std::string echo_before;  // what the reader shows before the header echo
    } cases[] = {
        {"cut in its grid",
         std::vector<std::uint8_t>(whole.begin(), whole.end() - 3),
         "brunavel: warning: the input file 'in.dem' ends 3 bytes early; 2 elevations are missing and written as "
         "voids\n",
         {},
         false,
         ""},
        {"a read error in its grid", whole,
         "brunavel: warning: error reading 'in.dem': Input/output error; 4 elevations are unread and written as "
         "voids\n",
         testing_support::RunOptions()
             .preload(FAILING_READ_LIBRARY)
             .set("BRUNAVEL_FAIL_READ_AFTER", std::to_string(whole.size() - 8)),
         true, ""},
        {"no signature byte",
         microdem::file_bytes(unsigned_header, fixtures::kThreeByTwoElevations),
         no_signature,
         {},
         false,
         "Not a Microdem DEM file or serious error. \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.posix_only && testing_support::runs_windows_build()) continue;
        const std::string shown = transcript::banner() + transcript::input_asked() + c.echo_before +
                                  transcript::three_by_two_header_echo() + output_asked() +
                                  transcript::three_by_two_corner_echo() + transcript::closing();
        TempDir dir;
        dir.write("in.dem", c.input);
        dir.write("good.usgs", std::string("an earlier output"));
        RunResult r = testing_support::run_brunavel(dir, "in.dem\ngood.usgs\n", c.options);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err,
                  c.warning + "brunavel: 'good.usgs' is left as it was; to keep this conversion, name a new file\n");
        EXPECT_TRUE(SameBytes(shown, r.out));
        EXPECT_TRUE(SameBytes("an earlier output", dir.read("good.usgs")));
        EXPECT_EQ(names_in(dir), "good.usgs in.dem ");

        r = testing_support::run_brunavel(dir, "in.dem\nnew.usgs\n", c.options);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.warning);
        EXPECT_TRUE(SameBytes(shown, r.out));
        EXPECT_EQ(dir.read("new.usgs").size(), three_by_two_usgs().size());

        // Nor is it written in place over an output of two links, which a
        // whole conversion would be: both names keep the earlier output,
        // and where no file can be unnamed, no staged file is left.
        if (testing_support::runs_windows_build()) continue;
        TempDir linked;
        linked.write("in.dem", c.input);
        linked.write("good.usgs", std::string("an earlier output"));
        fs::create_hard_link(linked / "good.usgs", linked / "other.usgs");
        r = testing_support::run_brunavel(linked, "in.dem\ngood.usgs\n",
                                          testing_support::RunOptions(c.options).file_faults({"BRUNAVEL_NO_TMPFILE"}));
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err,
                  c.warning + "brunavel: 'good.usgs' is left as it was; to keep this conversion, name a new file\n");
        EXPECT_TRUE(SameBytes("an earlier output", linked.read("good.usgs")));
        EXPECT_TRUE(SameBytes("an earlier output", linked.read("other.usgs")));
        EXPECT_EQ(names_in(linked), "good.usgs in.dem other.usgs ");
    }
}

// Past the file size limit (ulimit -f), with SIGXFSZ at its default, the
// write fails as on a full disk: reported, and the file written removed.
TEST(Output, FileSizeLimitIsAWriteError) {
    SKIP_ON_THE_WINDOWS_BUILD("the file size limit and its signal are POSIX's");
    for (bool over_earlier : {false, true}) {
        SCOPED_TRACE(over_earlier ? "over an earlier output" : "into a new name");
        TempDir dir;
        dir.write("in.dem", fixtures::wide_grid());
        if (over_earlier) dir.write("uf.usgs", std::string("an earlier output"));
        RunResult r = run_by_shell(dir, "in.dem\nuf.usgs\n", {.before = "trap - XFSZ; ulimit -f 50"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "brunavel: error writing 'uf.usgs': File too large\n" +
                             std::string(over_earlier
                                             ? "brunavel: removed the incomplete output; 'uf.usgs' is left as it was\n"
                                             : "brunavel: removed the incomplete output file 'uf.usgs'\n"));
        EXPECT_EQ(names_in(dir), over_earlier ? "in.dem uf.usgs " : "in.dem ");
        if (over_earlier) {
            EXPECT_TRUE(SameBytes("an earlier output", dir.read("uf.usgs")));
        }
    }
}

// The preloaded faults, and no unnamed files unless unnamed.
testing_support::RunOptions with_faults(std::vector<std::string> faults, bool unnamed) {
    if (!unnamed) faults.push_back("BRUNAVEL_NO_TMPFILE");
    return testing_support::RunOptions().file_faults(faults);
}

// SIGKILL, which no handler sees, while the output is written: on a file
// system with unnamed files the file written has no name yet, and nothing
// is left; elsewhere its name, which begins with the output's, stays.
TEST(Output, KillWhileWritingLeavesNothingWhereFilesCanBeUnnamed) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX signals (windows_test has a kill of its own)");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        TempDir dir;
        testing_support::write_large_grid(dir);
        RunResult r;
        ASSERT_TRUE(testing_support::stopped_while_writing(
            dir, with_faults({}, unnamed), [](int pid) { kill(pid, SIGKILL); }, r))
            << "the conversion always ended before it could be stopped";
        EXPECT_EQ(r.signal, SIGKILL);
        if (unnamed) {
            EXPECT_EQ(names_in(dir), "in.dem ");
        } else {
            EXPECT_TRUE(testing_support::staged_output(dir).filename().string().starts_with(".out.dem.brunavel-"))
                << names_in(dir);
            EXPECT_FALSE(dir.exists("out.dem"));
        }
    }
}

// A close that fails (as a network file system reports a write that
// failed late) is a failed write: the file written is removed, an earlier
// output left as it was.
TEST(Output, FailedCloseKeepsTheEarlierOutput) {
    SKIP_ON_THE_WINDOWS_BUILD("the failing close is preloaded into a Linux process");
    for (bool unnamed : {true, false}) {
        for (bool over_earlier : {false, true}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed files" : "no unnamed files") +
                         (over_earlier ? ", over an earlier output" : ", into a new name"));
            TempDir dir;
            dir.write("in.dem", fixtures::three_by_two());
            if (over_earlier) dir.write("out.dem", std::string("an earlier output"));
            RunResult r =
                testing_support::run_brunavel(dir, "in.dem\nout.dem\n", with_faults({"BRUNAVEL_FAIL_CLOSE"}, unnamed));
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(r.err,
                      "brunavel: error writing 'out.dem': Input/output error\n" +
                          std::string(over_earlier
                                          ? "brunavel: removed the incomplete output; 'out.dem' is left as it was\n"
                                          : "brunavel: removed the incomplete output file 'out.dem'\n"));
            EXPECT_TRUE(SameBytes(whole_run(), r.out));
            EXPECT_EQ(names_in(dir), over_earlier ? "in.dem out.dem " : "in.dem ");
            if (over_earlier) {
                EXPECT_TRUE(SameBytes("an earlier output", dir.read("out.dem")));
            }
        }
    }
}

// An existing output is replaced only by a file that is on the disk: it is
// flushed first, and a flush that fails is a failed write. A new name is
// not flushed.
TEST(Output, ReplacedOutputIsFlushedFirst) {
    SKIP_ON_THE_WINDOWS_BUILD("the failing flush is preloaded into a Linux process");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        dir.write("out.dem", std::string("an earlier output"));
        const testing_support::RunOptions options = with_faults({"BRUNAVEL_FAIL_FLUSH"}, unnamed);
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", options);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err,
                  "brunavel: error writing 'out.dem': Input/output error\n"
                  "brunavel: removed the incomplete output; 'out.dem' is left as it was\n");
        EXPECT_TRUE(SameBytes("an earlier output", dir.read("out.dem")));
        EXPECT_EQ(names_in(dir), "in.dem out.dem ");

        r = testing_support::run_brunavel(dir, "in.dem\nnew.dem\n", options);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("new.dem")));
    }
}

// What a file is and has: owner, group, mode, links, and its extended
// attributes (its ACL among them) with their values.
struct FileState {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    std::map<std::string, std::string> attributes;
    bool operator==(const FileState&) const = default;
};

FileState state_of(const fs::path& path) {
    FileState state;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return state;
    state = {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink, {}};
    std::string names(65536, '\0');
    ssize_t size = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names.c_str() + at)) + 1) {
        std::string value(65536, '\0');
        ssize_t n = getxattr(path.c_str(), names.c_str() + at, value.data(), value.size());
        value.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        state.attributes[names.c_str() + at] = value;
    }
    return state;
}

std::ostream& operator<<(std::ostream& out, const FileState& s) {
    out << "owner " << s.owner << ", group " << s.group << ", mode " << std::oct << s.mode << std::dec << ", links "
        << s.links << ", attributes";
    for (const auto& [name, value] : s.attributes) out << " " << name << " (" << value.size() << " bytes)";
    return out;
}

constexpr uid_t kNobody = 65534;

// What the replaced output had, the new file has, as cp -p and rsync keep
// it, given after the data, which a write would take some of away: the
// owner, group and bits, set-user-ID and set-group-ID among them (a
// write drops them), an ACL (its mask never taken for the group's bits),
// attributes of its own, a file capability (a write drops it), and no ACL
// that the folder's default would have given a new file. Each run as root,
// or as nobody over its own file where the case says.
TEST(Output, ReplacedOutputKeepsOwnerModeAclAndAttributes) {
    SKIP_ON_THE_WINDOWS_BUILD("owners, ACLs and extended attributes of POSIX files");
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a file another user's owner";
    if (run_shell("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setfacl is missing (apt-get install acl)";
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    // A file capability of cap_net_bind_service, permitted (VFS_CAP_REVISION_2).
    const std::string capability("\x01\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                 20);
    struct Case {
        const char* what;
        bool as_nobody;
        std::function<bool(const TempDir&, const fs::path&)> make;  // false: this file system cannot
    } cases[] = {
        {"another user's file, mode 640, with an ACL for a third user and an attribute of its own", false,
         [](const TempDir&, const fs::path& out) {
             return chown(out.c_str(), kNobody, kNobody) == 0 && chmod(out.c_str(), 0640) == 0 &&
                    run_shell("setfacl -m u:1:rw " + shell_quoted(out.string())) == 0 &&
                    setxattr(out.c_str(), "user.note", "kept", 4, 0) == 0;
         }},
        {"a set-group-ID file, mode 2664", false,
         [](const TempDir&, const fs::path& out) { return chmod(out.c_str(), 02664) == 0; }},
        {"a file with a file capability", false,
         [&](const TempDir&, const fs::path& out) {
             return chmod(out.c_str(), 0755) == 0 &&
                    setxattr(out.c_str(), "security.capability", capability.data(), capability.size(), 0) == 0;
         }},
        {"a file without an ACL in a folder whose default ACL gives new files one", false,
         [](const TempDir& dir, const fs::path&) {
             return run_shell("setfacl -d -m u:65534:rwx " + shell_quoted(dir.path().string())) == 0;
         }},
        {"nobody's own set-user-ID file, mode 4755, replaced by nobody", true,
         [](const TempDir& dir, const fs::path& out) {
             return chown(dir.path().c_str(), kNobody, kNobody) == 0 && chown(out.c_str(), kNobody, kNobody) == 0 &&
                    chmod(out.c_str(), 04755) == 0;
         }},
    };
    const TempDir programs = TempDir::reachable_by_others();
    const std::string converter = testing_support::converter_copy_in(programs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.as_nobody && run_shell(as_nobody + " true") != 0) {
            std::cout << "left out (setpriv cannot run a command as nobody here): " << c.what << "\n";
            continue;
        }
        TempDir dir = TempDir::reachable_by_others(fs::perms::all);
        dir.write("in.dem", fixtures::three_by_two());
        dir.write("out.usgs", std::string("an earlier output"));
        const fs::path out = dir / "out.usgs";
        if (!c.make(dir, out)) {
            std::cout << "left out (this file system cannot hold it): " << c.what << "\n";
            continue;
        }
        const FileState before = state_of(out);
        RunResult r =
            run_by_shell(dir, "in.dem\nout.usgs\n", {.as_user = c.as_nobody ? as_nobody : "", .binary = converter});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.usgs")));
        EXPECT_EQ(state_of(out), before);
        EXPECT_EQ(names_in(dir), "in.dem out.usgs ");
    }
}

// While it is written, and until it is whole, a staged file can be read by
// its user alone, where it has a name (a file system without unnamed
// files): another user who opens it as it appears reads nothing of the
// conversion. Once whole it takes its final mode, that of the file it
// replaces or what a new file gets.
TEST(Output, StagedFileIsItsUsersAloneUntilWhole) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX permission bits");
    for (bool over_earlier : {false, true}) {
        SCOPED_TRACE(over_earlier ? "over an earlier output of mode 644" : "into a new name");
        TempDir dir;
        testing_support::write_large_grid(dir);
        if (over_earlier) {
            dir.write("out.dem", std::string("an earlier output"));
            fs::permissions(dir / "out.dem", fs::perms(0644));
        }
        testing_support::WritePace pace;
        testing_support::RunningBrunavel run(dir, "in.dem\nout.dem\n", pace.paced(with_faults({}, false)));
        fs::path staged;
        while (run.running() && (staged = testing_support::staged_output(dir)).empty()) usleep(1000);
        ASSERT_FALSE(staged.empty());
        EXPECT_EQ(fs::status(staged).permissions(), fs::perms(0600));
        pace.let_one_write();
        std::error_code ec;
        while (run.running() && fs::file_size(staged, ec) == 0) usleep(1000);
        EXPECT_EQ(fs::status(staged).permissions(), fs::perms(0600));
        pace.let_go();
        RunResult r = run.finish();
        EXPECT_EQ(r.exit_status, 0);
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(fs::status(dir / "out.dem").permissions(), fs::perms(over_earlier ? 0644 : 0666 & ~mask));
    }
}

// An output of more than one link is written in place, as cp writes it:
// every name shows the new file.
TEST(Output, HardLinkedOutputIsWrittenInPlace) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files: no staged file is left either");
        if (!unnamed && testing_support::runs_windows_build()) continue;
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        dir.write("out.usgs", std::string("an earlier output"));
        fs::create_hard_link(dir / "out.usgs", dir / "other.usgs");
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.usgs\n",
                                                    unnamed ? testing_support::RunOptions() : with_faults({}, false));
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(whole_run(), r.out));
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.usgs")));
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("other.usgs")));
        EXPECT_EQ(fs::hard_link_count(dir / "out.usgs"), 2u);
        EXPECT_EQ(names_in(dir), "in.dem other.usgs out.usgs ");
    }
}

// The longest names a folder holds: an existing output whose name has 255
// bytes is replaced as any other, its staged file's name cut to fit.
TEST(Output, OutputOfTheLongestNameIsReplaced) {
    SKIP_ON_THE_WINDOWS_BUILD("the longest name in bytes is POSIX's; Windows counts UTF-16 units");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        for (std::size_t length : {250u, 255u}) {
            const std::string name = std::string(length - 5, 'n') + ".usgs";
            TempDir dir;
            dir.write("in.dem", fixtures::three_by_two());
            dir.write(name, std::string("an earlier output"));
            RunResult r = testing_support::run_brunavel(dir, "in.dem\n" + name + "\n", with_faults({}, unnamed));
            EXPECT_EQ(r.exit_status, 0) << length;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read(name)));
            EXPECT_EQ(names_in(dir), "in.dem " + name + " ");
        }
    }
}

// Run as a user who is not root (nobody), as root ignores permissions.
// Each reason that an output cannot be put in place is found at the
// question: a file that can be written but not replaced (in a folder that
// cannot be written, in a sticky folder over another user's file, or
// another user's file whose owner could not be kept) is written in place,
// keeping its owner; a file or folder that cannot be written at all is
// refused with its real cause, and asked again.
TEST(Output, WhatCannotBeReplacedIsWrittenInPlaceOrRefusedAtTheQuestion) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX permissions, for a user who is not root");
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (geteuid() != 0 || run_shell(as_nobody + " true") != 0) {
        GTEST_SKIP() << "setpriv cannot run a command as nobody here (it needs root)";
    }
    const std::string denied = "Permission denied";
    struct Case {
        const char* what;
        mode_t folder_mode;
        bool file_of_nobody;  // or root's
        mode_t file_mode;     // 0: no file there
        std::string err;
        std::vector<std::string> failures;
    } cases[] = {
        {"a writable file in a folder that cannot be written", 0755, false, 0666, "", {}},
        {"another user's writable file in a sticky folder", 01777, false, 0666, "", {}},
        {"another user's writable file, whose owner could not be kept", 0777, false, 0666, "", {}},
        {"a read-only file", 0777, true, 0444, why_not_open("f/out.usgs", denied), {"f/out.usgs"}},
        {"a new name in a folder that cannot be written",
         0755,
         false,
         0,
         why_not_open("f/out.usgs", "the folder 'f' cannot be written"),
         {"f/out.usgs"}},
    };
    const TempDir programs = TempDir::reachable_by_others();
    const std::string converter = testing_support::converter_copy_in(programs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir = TempDir::reachable_by_others(fs::perms::all);
        dir.write("in.dem", fixtures::three_by_two());
        fs::create_directory(dir / "f");
        fs::create_directory(dir / "g");
        ASSERT_EQ(chown((dir / "g").c_str(), kNobody, kNobody), 0);
        const fs::path out = dir / "f/out.usgs";
        if (c.file_mode != 0) {
            dir.write("f/out.usgs", std::string("an earlier output"));
            uid_t owner = c.file_of_nobody ? kNobody : 0;
            ASSERT_EQ(chown(out.c_str(), owner, owner), 0);
            ASSERT_EQ(chmod(out.c_str(), c.file_mode), 0);
        }
        ASSERT_EQ(chmod((dir / "f").c_str(), c.folder_mode), 0);
        const FileState before = state_of(out);
        RunResult r =
            run_by_shell(dir, "in.dem\nf/out.usgs\ng/new.usgs\n", {.as_user = as_nobody, .binary = converter});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(SameBytes(whole_run(c.failures), r.out));
        if (c.failures.empty()) {
            EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("f/out.usgs")));
            EXPECT_EQ(state_of(out), before);  // its owner, group, mode and attributes
        } else {
            EXPECT_EQ(c.file_mode != 0, dir.exists("f/out.usgs"));
            if (c.file_mode != 0) {
                EXPECT_TRUE(SameBytes("an earlier output", dir.read("f/out.usgs")));
            }
            EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("g/new.usgs")));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "f"), {}), c.file_mode != 0 ? 1 : 0);
    }
}

// Runs into one name at the same time: each puts its whole file in place,
// or finds that another run took the name or replaced the file it
// examined, says so and leaves that run's file; the file in place is
// always a whole one, and nothing else is left. Windows also refuses to
// replace a file that another process has open even for a moment, as each
// run does when it looks at the name: a run that meets that fails with the
// system's reason, and another run's look at the file can make it seem
// held for that moment.
TEST(Output, ConcurrentRunsIntoOneNameEachFinishWhole) {
    constexpr int kRuns = 6;
    constexpr int kRounds = 5;
    const bool windows = testing_support::runs_windows_build();
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(dir / "out.dem");
        std::vector<std::unique_ptr<testing_support::RunningBrunavel>> runs;
        for (int i = 0; i < kRuns; ++i) {
            runs.push_back(std::make_unique<testing_support::RunningBrunavel>(dir, "in.dem\nout.dem\n"));
        }
        int finished = 0;
        for (auto& run : runs) {
            RunResult r = run->finish();
            if (r.exit_status == 1) {
                const bool taken = r.err ==
                                   "brunavel: 'out.dem' changed after it was examined; nothing was written to it\n"
                                   "brunavel: removed the whole conversion, which could not take its place\n";
                const bool refused = windows && r.err.starts_with(
                                                    "brunavel: the conversion is whole, but it could "
                                                    "not be put in place as 'out.dem': " +
                                                    testing_support::said(testing_support::kAccessDenied));
                // Another run's look at the file, which lets no other open it
                // for that moment, finds it held.
                const bool held = windows && r.err ==
                                                 "brunavel: 'out.dem' is in use by another program\n"
                                                 "brunavel: the answers ended before an output file was named; "
                                                 "nothing was written\n";
                // Or another run replaced it as this one looked at it.
                const bool changed = r.err ==
                                     "brunavel: 'out.dem' changed after it was examined; nothing was written to it\n"
                                     "brunavel: the answers ended before an output file was named; nothing was "
                                     "written\n";
                EXPECT_TRUE(taken || refused || held || changed) << r.err;
                continue;
            }
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.err, "");
            ++finished;
        }
        EXPECT_GT(finished, 0);
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
        EXPECT_EQ(names_in(dir), "in.dem out.dem ");
    }
}

}  // namespace

// The staged file's random letters, as a case writes them.
std::string with_staged_letters_hidden(std::string text) {
    const std::string mark = ".brunavel-";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        text.replace(at + mark.size(), 6, "XXXXXX");
    }
    return text;
}

namespace races {

const std::string kEarlier = "an earlier output";
const std::string kChanged = "brunavel: 'out.dem' changed after it was examined; nothing was written to it\n";
const std::string kTakenAway = kChanged + "brunavel: removed the whole conversion, which could not take its place\n";
const std::string kInterruptedWhole = "brunavel: interrupted; 'out.dem' holds the whole conversion already\n";

void swap_in(const TempDir& dir, const std::string& made) { fs::rename(dir / made, dir / "out.dem"); }

}  // namespace races

// Another user acts at the very moment the converter makes a system call
// (the converter is paused there while the test acts), or a signal comes
// just there: whatever is written or replaced is what the question
// examined, a name that was free at the question is taken only while it is
// still free, and what the messages say is what is on the disk. The test
// is the other user; what it swaps in is its own.
TEST(Output, RacesAtTheSystemCallsLeaveOnlyWhatWasAskedFor) {
    SKIP_ON_THE_WINDOWS_BUILD("the converter is paused at its system calls by a preloaded library");
    using races::kEarlier;
    enum class Earlier { none, one_link, two_links };  // what out.dem is at the question
    struct Case {
        const char* what;
        Earlier earlier;
        bool unnamed;       // files without a name (O_TMPFILE) are had
        const char* point;  // where the converter is paused
        std::function<void(const TempDir&, testing_support::CallPause&, testing_support::RunningBrunavel&)> act;
        std::vector<std::string> output_failures;  // the transcript's, when a question is asked again
        std::string err;
        int status;  // or the signal that ended the run
        int signal;
        std::string out;    // what out.dem holds after, "" when there is none
        std::string names;  // what the folder holds after
    };
    const std::string usgs = three_by_two_usgs();
    const std::vector<std::uint8_t> input_bytes = fixtures::three_by_two();
    const std::string input(input_bytes.begin(), input_bytes.end());
    auto none = [](const TempDir&, testing_support::CallPause&, testing_support::RunningBrunavel&) {};
    auto term = [](const TempDir&, testing_support::CallPause& pause, testing_support::RunningBrunavel& run) {
        pause.signal(run, SIGTERM);
    };
    (void)none;
    const Case cases[] = {
        {"a link to a file of the user's swapped in as the file to write in place is opened",
         Earlier::two_links,
         true,
         "openat:out.dem",
         [](const TempDir& dir, auto&, auto&) {
             dir.write("victim", std::string("the user's own"));
             fs::create_symlink("victim", dir / "made");
             races::swap_in(dir, "made");
         },
         {"out.dem"},
         races::kChanged,
         0,
         0,
         "",
         "in.dem new.dem other.dem out.dem victim "},
        {"a hard link of the input swapped in as it is opened",
         Earlier::two_links,
         true,
         "openat:out.dem",
         [](const TempDir& dir, auto&, auto&) {
             fs::create_hard_link(dir / "in.dem", dir / "made");
             races::swap_in(dir, "made");
         },
         {"out.dem"},
         races::kChanged,
         0,
         0,
         input,
         "in.dem new.dem other.dem out.dem "},
        {"a FIFO swapped in as it is opened, which would block a write",
         Earlier::two_links,
         true,
         "openat:out.dem",
         [](const TempDir& dir, auto&, auto&) {
             ASSERT_EQ(mkfifo((dir / "made").c_str(), 0600), 0);
             races::swap_in(dir, "made");
         },
         {"out.dem"},
         races::kChanged,
         0,
         0,
         "",
         "in.dem new.dem other.dem out.dem "},
        {"a file made under a new name during the run",
         Earlier::none,
         true,
         "linkat:out.dem",
         [](const TempDir& dir, auto&, auto&) { dir.write("out.dem", std::string("someone's")); },
         {},
         races::kTakenAway,
         1,
         0,
         "someone's",
         "in.dem out.dem "},
        {"the input moved onto a new name during the run, no unnamed files",
         Earlier::none,
         false,
         "renameat2:out.dem",
         [](const TempDir& dir, auto&, auto&) { fs::rename(dir / "in.dem", dir / "out.dem"); },
         {},
         races::kTakenAway,
         1,
         0,
         input,
         "out.dem "},
        {"the file examined replaced by another before it is replaced",
         Earlier::one_link,
         true,
         "fdatasync",
         [](const TempDir& dir, auto&, auto&) {
             dir.write("made", std::string("someone's"));
             races::swap_in(dir, "made");
         },
         {},
         races::kTakenAway,
         1,
         0,
         "someone's",
         "in.dem out.dem "},
        {"the file examined turned into a folder",
         Earlier::one_link,
         false,
         "fdatasync",
         [](const TempDir& dir, auto&, auto&) {
             fs::remove(dir / "out.dem");
             fs::create_directory(dir / "out.dem");
         },
         {},
         races::kTakenAway,
         1,
         0,
         "",
         "in.dem out.dem "},
        {"another file put under the staged file's own name before the rename",
         Earlier::one_link,
         false,
         "fdatasync",
         [](const TempDir& dir, auto&, auto&) {
             dir.write("made", std::string("someone's"));
             fs::rename(dir / "made", testing_support::staged_output(dir));
         },
         {},
         "brunavel: the conversion is whole, but it could not be put in place as 'out.dem': the file written "
         "under its own name was replaced by another\nbrunavel: removed it; 'out.dem' is left as it was\n",
         1,
         0,
         kEarlier,
         ".out.dem.brunavel-XXXXXX in.dem out.dem "},
        {"the file examined removed: its name is taken",
         Earlier::one_link,
         true,
         "fdatasync",
         [](const TempDir& dir, auto&, auto&) { fs::remove(dir / "out.dem"); },
         {},
         "",
         0,
         0,
         usgs,
         "in.dem out.dem "},
        {"SIGTERM just after the staged file is named",
         Earlier::one_link,
         true,
         "after:linkat",
         term,
         {},
         "brunavel: interrupted; removed the incomplete output; 'out.dem' is left as it was\n",
         -1,
         SIGTERM,
         kEarlier,
         "in.dem out.dem "},
        {"SIGTERM just after a new name is given",
         Earlier::none,
         true,
         "after:linkat:out.dem",
         term,
         {},
         races::kInterruptedWhole,
         -1,
         SIGTERM,
         usgs,
         "in.dem out.dem "},
        {"SIGTERM just after the rename over the earlier output",
         Earlier::one_link,
         true,
         "after:renameat:out.dem",
         term,
         {},
         races::kInterruptedWhole,
         -1,
         SIGTERM,
         usgs,
         "in.dem out.dem "},
        {"SIGTERM just after the rename into a new name, no unnamed files",
         Earlier::none,
         false,
         "after:renameat2:out.dem",
         term,
         {},
         races::kInterruptedWhole,
         -1,
         SIGTERM,
         usgs,
         "in.dem out.dem "},
        {"SIGTERM while the named staged file is given its mode",
         Earlier::one_link,
         false,
         "fchmod",
         term,
         {},
         "brunavel: interrupted; removed the incomplete output; 'out.dem' is left as it was\n",
         -1,
         SIGTERM,
         kEarlier,
         "in.dem out.dem "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.dem", input);
        if (c.earlier != Earlier::none) dir.write("out.dem", kEarlier);
        if (c.earlier == Earlier::two_links) fs::create_hard_link(dir / "out.dem", dir / "other.dem");
        testing_support::CallPause pause(c.point);
        testing_support::RunOptions options = pause.at(with_faults({}, c.unnamed));
        testing_support::RunningBrunavel run(dir, "in.dem\nout.dem\nnew.dem\n", options);
        if (!pause.reached(run)) {
            ADD_FAILURE() << "the converter never came to " << c.point;
            continue;
        }
        c.act(dir, pause, run);
        pause.let_go();
        RunResult r = run.finish();
        EXPECT_EQ(r.signal, c.signal);
        if (c.signal == 0) {
            EXPECT_EQ(r.exit_status, c.status);
        }
        EXPECT_EQ(r.err, c.err);
        if (c.signal == 0 && c.status == 0) {
            EXPECT_TRUE(SameBytes(whole_run(c.output_failures), r.out));
        }
        if (!c.output_failures.empty()) {
            EXPECT_TRUE(SameBytes(usgs, dir.read("new.dem")));
        }
        if (c.earlier == Earlier::two_links) {
            EXPECT_TRUE(SameBytes(kEarlier, dir.read("other.dem"))) << "the link examined was written";
        }
        if (dir.exists("victim")) {
            EXPECT_TRUE(SameBytes("the user's own", dir.read("victim")));
        }
        if (!c.out.empty()) {
            EXPECT_TRUE(SameBytes(c.out, dir.read("out.dem")));
        }
        EXPECT_EQ(with_staged_letters_hidden(names_in(dir)), c.names);
    }
}

// Each output name that must not be written is refused at the question
// with its cause, and the question is asked again; nothing it leads to is
// touched. Those that need root to make (another user's link, a file's
// flags) are left out elsewhere.
TEST(Output, RefusedAtTheQuestionWithTheirCause) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX names (windows_test has the Windows names' table)");
    const bool root = geteuid() == 0;
    constexpr uid_t kOtherUser = 12345;
    auto link_chain = [](const TempDir& dir, int links) {
        dir.write("end.usgs", std::string("an earlier output"));
        std::string target = "end.usgs";
        for (int i = 0; i < links; ++i) {
            std::string link = "chain-" + std::to_string(i);
            fs::create_symlink(target, dir / link);
            target = link;
        }
        fs::rename(dir / target, dir / "chain.usgs");
    };
    struct Case {
        const char* what;
        bool needs_root;
        std::function<void(const TempDir&)> make;
        std::string name;
        std::string err;
        std::string shown = {};  // the name as the failure message shows it, if not as given
    } cases[] = {
        {"another user's link in a shared sticky folder, to a file", true,
         [&](const TempDir& dir) {
             fs::create_directory(dir / "sticky");
             fs::permissions(dir / "sticky", fs::perms(01777));
             dir.write("decoy", std::string("the decoy"));
             fs::create_symlink("../decoy", dir / "sticky/out.dem");
             ASSERT_EQ(lchown((dir / "sticky/out.dem").c_str(), kOtherUser, kOtherUser), 0);
         },
         "sticky/out.dem",
         "brunavel: 'sticky/out.dem' is a link of another user in a shared folder; brunavel does not follow it\n"},
        {"another user's link in a shared sticky folder, to no file yet, as a folder of the name", true,
         [&](const TempDir& dir) {
             fs::create_directory(dir / "sticky");
             fs::permissions(dir / "sticky", fs::perms(01777));
             fs::create_directory(dir / "elsewhere");
             fs::create_symlink("../elsewhere", dir / "sticky/d");
             ASSERT_EQ(lchown((dir / "sticky/d").c_str(), kOtherUser, kOtherUser), 0);
         },
         "sticky/d/new.dem",
         "brunavel: 'sticky/d' is a link of another user in a shared folder; brunavel does not follow it\n"},
        {"the standard input, where the answers are read", false, [](const TempDir&) {}, "/dev/stdin",
         "brunavel: '/dev/stdin' is the standard input, where the answers are read; name a file or a FIFO\n"},
        {"the terminal of the dialogue, by its own name", false, [](const TempDir&) {}, "/dev/tty",
         "brunavel: '/dev/tty' is the terminal of the dialogue; name a file or a FIFO\n"},
        {"an immutable file", true,
         [](const TempDir& dir) {
             dir.write("out.dem", std::string("an earlier output"));
             ASSERT_EQ(run_shell("chattr +i " + shell_quoted((dir / "out.dem").string())), 0);
         },
         "out.dem", "brunavel: cannot open 'out.dem': it is immutable (chattr +i): it cannot be written or replaced\n"},
        {"an append-only file", true,
         [](const TempDir& dir) {
             dir.write("out.dem", std::string("an earlier output"));
             ASSERT_EQ(run_shell("chattr +a " + shell_quoted((dir / "out.dem").string())), 0);
         },
         "out.dem",
         "brunavel: cannot open 'out.dem': it is append-only (chattr +a): it cannot be rewritten or replaced\n"},
        {"a chain of 41 links, one more than the kernel follows", false,
         [&](const TempDir& dir) { link_chain(dir, 41); }, "chain.usgs",
         "brunavel: cannot open 'chain.usgs': Too many levels of symbolic links\n"},
        {"a name with a terminal's escape sequences, shown escaped", false, [](const TempDir&) {},
         "nowhere/\033]0;title\a\033[2J\033[31mRED.dem",
         "brunavel: cannot open 'nowhere/\\033]0;title\\a\\033[2J\\033[31mRED.dem': No such file or directory\n",
         "nowhere/\\033]0;title\\a\\033[2J\\033[31mRED.dem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !root) {
            std::cout << "left out (it needs root to make): " << c.what << "\n";
            continue;
        }
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        c.make(dir);
        const std::string before = names_in(dir);
        RunResult r = testing_support::run_brunavel(dir, "in.dem\n" + c.name + "\nnew.dem\n");
        run_shell("chattr -i -a " + shell_quoted((dir / "out.dem").string()) + " 2>/dev/null");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(SameBytes(whole_run({c.shown.empty() ? c.name : c.shown}), r.out));
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("new.dem")));
        EXPECT_EQ(names_in(dir), before.substr(0, before.find("in.dem ") + 7) + "new.dem " +
                                     before.substr(before.find("in.dem ") + 7));
        if (dir.exists("decoy")) {
            EXPECT_TRUE(SameBytes("the decoy", dir.read("decoy")));
        }
        if (fs::is_directory(dir / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
        }
        if (fs::is_regular_file(dir / "out.dem")) {
            EXPECT_TRUE(SameBytes("an earlier output", dir.read("out.dem")));
        }
        if (fs::exists(dir / "end.usgs")) {
            EXPECT_TRUE(SameBytes("an earlier output", dir.read("end.usgs")));
        }
    }
}

// Links are followed as the kernel follows them: the user's own, and the
// folder owner's in a shared folder, up to 40 in a row; the file at the end
// is replaced and the links stay.
TEST(Output, LinksAreFollowedAsTheKernelFollowsThem) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX links and owners");
    constexpr uid_t kFolderOwner = 12345;
    // Giving the folder and a link another owner takes root.
    const bool owners_given = geteuid() == 0;
    for (bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? (owners_given ? "a chain of 40 links in another user's sticky folder, one of them "
                                              "that user's"
                                            : "a chain of 40 links in a sticky folder")
                            : "a chain of 40 links");
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        fs::create_directory(dir / "f");
        if (sticky) fs::permissions(dir / "f", fs::perms(01777));
        dir.write("f/end.usgs", std::string("an earlier output"));
        std::string target = "end.usgs";
        for (int i = 0; i < 40; ++i) {
            std::string link = "chain-" + std::to_string(i);
            fs::create_symlink(target, dir / "f" / link);
            target = link;
        }
        if (sticky && owners_given) {
            ASSERT_EQ(chown((dir / "f").c_str(), kFolderOwner, kFolderOwner), 0);
            ASSERT_EQ(lchown((dir / "f/chain-20").c_str(), kFolderOwner, kFolderOwner), 0);
        }
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nf/" + target + "\n");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("f/end.usgs")));
        EXPECT_TRUE(fs::is_symlink(dir / "f" / target));
    }
}

// A whole conversion that the system refuses to put in place (the folder
// gone, or turned append-only, meanwhile) is said to be whole, with the
// system's reason, and what is left is named: removed, or where it stays
// and why it cannot be removed. A folder renamed meanwhile is still the
// folder examined: the file in it is replaced where it now is.
TEST(Output, WhatCannotBePutInPlaceIsSaidWithWhatIsLeft) {
    SKIP_ON_THE_WINDOWS_BUILD("the converter is paused at its system calls by a preloaded library");
    struct Case {
        const char* what;
        bool needs_root;
        bool earlier;
        bool unnamed;
        const char* point;
        std::function<void(const TempDir&)> act;
        std::string err;
        int status;
        std::string where;  // where the whole conversion is after, "" when nowhere
    } cases[] = {
        {"the folder removed before a new name is given", false, false, true, "linkat:out.dem",
         [](const TempDir& dir) { fs::remove(dir / "f"); },
         "brunavel: the conversion is whole, but it could not be put in place as 'f/out.dem': No such file or "
         "directory\nbrunavel: removed it\n",
         1, ""},
        {"the folder made append-only before the rename over the earlier output", true, true, false, "fdatasync",
         [](const TempDir& dir) { ASSERT_EQ(run_shell("chattr +a " + shell_quoted((dir / "f").string())), 0); },
         "brunavel: the conversion is whole, but it could not be put in place as 'f/out.dem': Operation not "
         "permitted\nbrunavel: it is left in 'f/.out.dem.brunavel-XXXXXX', which cannot be removed: Operation not "
         "permitted\n",
         1, ""},
        {"the folder renamed before the rename over the earlier output", false, true, true, "fdatasync",
         [](const TempDir& dir) { fs::rename(dir / "f", dir / "g"); }, "", 0, "g/out.dem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) {
            std::cout << "left out (it needs root): " << c.what << "\n";
            continue;
        }
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        fs::create_directory(dir / "f");
        if (c.earlier) dir.write("f/out.dem", std::string("an earlier output"));
        testing_support::CallPause pause(c.point);
        testing_support::RunningBrunavel run(dir, "in.dem\nf/out.dem\n", pause.at(with_faults({}, c.unnamed)));
        if (!pause.reached(run)) {
            ADD_FAILURE() << "the converter never came to " << c.point;
            continue;
        }
        c.act(dir);
        pause.let_go();
        RunResult r = run.finish();
        run_shell("chattr -a " + shell_quoted((dir / "f").string()) + " 2>/dev/null");
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(with_staged_letters_hidden(r.err), c.err);
        if (!c.where.empty()) {
            EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read(c.where)));
        }
        if (c.earlier && fs::exists(dir / "f/out.dem")) {
            EXPECT_TRUE(SameBytes("an earlier output", dir.read("f/out.dem")));
        }
    }
}

// A file written in place loses its earlier content as it is written: a
// write that fails, or a signal, leaves it holding part of the
// conversion, and the message says so.
TEST(Output, FileWrittenInPlaceThatIsNotFinishedIsSaidToBeLost) {
    SKIP_ON_THE_WINDOWS_BUILD("the file size limit and signals are POSIX's");
    const std::string lost =
        "'out.usgs' was written in place: its earlier content is lost, and it holds only part of the conversion\n";
    {
        SCOPED_TRACE("past the file size limit");
        TempDir dir;
        dir.write("in.dem", fixtures::wide_grid());
        dir.write("out.usgs", std::string("an earlier output"));
        fs::create_hard_link(dir / "out.usgs", dir / "other.usgs");
        RunResult r = run_by_shell(dir, "in.dem\nout.usgs\n", {.before = "trap - XFSZ; ulimit -f 50"});
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "brunavel: error writing 'out.usgs': File too large\nbrunavel: " + lost);
        EXPECT_TRUE(dir.read("other.usgs").starts_with("MicroDem to USGS DEM Conversion"));
    }
    {
        SCOPED_TRACE("SIGTERM after the first buffer");
        TempDir dir;
        testing_support::write_large_grid(dir);
        dir.write("out.usgs", std::string("an earlier output"));
        fs::create_hard_link(dir / "out.usgs", dir / "other.usgs");
        testing_support::WritePace pace;
        testing_support::RunningBrunavel run(dir, "in.dem\nout.usgs\n", pace.paced({}));
        pace.let_one_write();
        // The first buffer is written once the file has grown; the next write waits for its leave.
        std::error_code ec;
        while (run.running() && fs::file_size(dir / "out.usgs", ec) <= std::string("an earlier output").size()) {
            usleep(1000);
        }
        ASSERT_TRUE(run.signal(SIGTERM));
        pace.let_go();
        RunResult r = run.finish();
        EXPECT_EQ(r.signal, SIGTERM);
        EXPECT_EQ(r.err, "brunavel: interrupted; " + lost);
        EXPECT_LE(fs::file_size(dir / "other.usgs"), OutputFile::kBufferSize);
        EXPECT_TRUE(dir.read("other.usgs").starts_with("MicroDem to USGS DEM Conversion"));
    }
}

// Another process's descriptor, by its name under /proc (as nobody, whose
// /proc folders nobody can write in): the file it leads to is written, as
// a shell's redirection to that name writes it; it is no folder to make a
// file in.
TEST(Output, AnotherProcesssDescriptorNameIsWritten) {
    SKIP_ON_THE_WINDOWS_BUILD("/proc is Linux's");
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (geteuid() != 0 || run_shell(as_nobody + " true") != 0) {
        GTEST_SKIP() << "setpriv cannot run a command as nobody here (it needs root)";
    }
    const TempDir programs = TempDir::reachable_by_others();
    const std::string converter = testing_support::converter_copy_in(programs);
    TempDir dir = TempDir::reachable_by_others(fs::perms::all);
    dir.write("in.dem", fixtures::three_by_two());
    dir.write("f.usgs", std::string("an earlier output"));
    ASSERT_EQ(chown((dir / "f.usgs").c_str(), kNobody, kNobody), 0);
    testing_support::RunningShell holder("exec " + as_nobody + " sh -c 'exec 3>>" +
                                         shell_quoted((dir / "f.usgs").string()) + "; echo $$; exec sleep 600'");
    const std::string pid = holder.line();
    ASSERT_FALSE(pid.empty());
    const std::string name = "/proc/" + pid + "/fd/3";
    RunResult r = run_by_shell(dir, "in.dem\n" + name + "\n", {.as_user = as_nobody, .binary = converter});
    kill(std::stoi(pid), SIGTERM);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("f.usgs")));
}

// In a folder where names can only be added (chattr +a), a file cannot be
// replaced, nor a staged file removed: an existing output is written in
// place, found at the question, and a new name is made there as anywhere,
// its unnamed file given the name once whole. (Where files cannot be
// unnamed, a file system that also takes chattr +a on its folders is not
// known; there a new name's file would be refused its name, and said to be
// left under its own.)
TEST(Output, AppendOnlyFolderIsWrittenInPlaceOrAddedTo) {
    SKIP_ON_THE_WINDOWS_BUILD("chattr is Linux's");
    if (geteuid() != 0) GTEST_SKIP() << "only root marks a folder append-only";
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        fs::create_directory(dir / "f");
        dir.write("f/out.usgs", std::string("an earlier output"));
        const std::string folder = shell_quoted((dir / "f").string());
        if (run_shell("chattr +a " + folder + " 2>/dev/null") != 0) {
            GTEST_SKIP() << "this file system has no append-only folders";
        }
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nf/out.usgs\n", with_faults({}, unnamed));
        RunResult made;
        if (unnamed) made = testing_support::run_brunavel(dir, "in.dem\nf/new.usgs\n");
        std::vector<std::string> in_folder;
        for (const auto& entry : fs::directory_iterator(dir / "f")) in_folder.push_back(entry.path().filename());
        std::sort(in_folder.begin(), in_folder.end());
        run_shell("chattr -a " + folder);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("f/out.usgs")));
        if (unnamed) {
            EXPECT_EQ(made.exit_status, 0);
            EXPECT_EQ(made.err, "");
            EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("f/new.usgs")));
        }
        const std::vector<std::string> expected =
            unnamed ? std::vector<std::string>{"new.usgs", "out.usgs"} : std::vector<std::string>{"out.usgs"};
        EXPECT_EQ(in_folder, expected);
    }
}

// A FIFO named as the output is opened at the question, which waits for
// its reader: a signal then ends the run at once, as at any wait.
TEST(Output, SignalWhileAFifoWaitsForItsReaderEndsTheRun) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX FIFOs and signals");
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    ASSERT_EQ(mkfifo((dir / "out.fifo").c_str(), 0600), 0);
    testing_support::CallPause pause("openat:out.fifo");
    testing_support::RunningBrunavel run(dir, "in.dem\nout.fifo\n", pause.at({}));
    ASSERT_TRUE(pause.reached(run)) << "the converter never opened the FIFO";
    pause.signal(run, SIGINT);
    pause.let_go();
    RunResult r = run.finish();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.err, "");
}
