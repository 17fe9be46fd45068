// Whole-process wall time of the command line as a script pays it, against its peers doing the
// same job: `qrtool --version` against `qrencode --version`, `qrtool encode` of a short text to
// a PNG file against `qrencode -o`, and `qrtool decode` of a small picture against `zbarimg`.
// Each pair runs alternately (which of the two goes first alternates too), so a busy machine
// slows both alike; it prints each side's median and the ratio of the medians (qrtool / peer,
// below 1: qrtool is faster), and the median of the per-pair ratios.
//
//   process_start_bench [ROUNDS] [QRTOOL]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Command = std::vector<std::string>;

struct Pair {
    const char* what;
    Command ours;
    Command peer;
};

// Runs a command to its end with its output discarded; returns the wall time in milliseconds,
// or a negative value when it could not start or did not end with status 0.
double RunTimed(const Command& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return took.count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Joined(const Command& command)
{
    std::string line;
    for (const std::string& argument : command)
        line += (line.empty() ? "" : " ") + std::filesystem::path(argument).filename().string();
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string qrtool = argc > 2 ? argv[2] : QRTOOL_EXECUTABLE;

    char folderTemplate[] = "/tmp/process_start_bench.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir(folder);
    const std::string text = "https://example.org/start?q=1";
    const std::string picture = dir + "/small.png";
    // The picture to read: a small symbol as the peer encoder writes it.
    if (RunTimed({"qrencode", "-s", "4", "-o", picture, text}) < 0) {
        std::fprintf(stderr, "qrencode could not make %s (is the qrencode package installed?)\n",
                     picture.c_str());
        return 1;
    }

    const std::vector<Pair> pairs = {
        {"version", {qrtool, "--version"}, {"qrencode", "--version"}},
        {"encode",
         {qrtool, "encode", "-o", dir + "/ours.png", text},
         {"qrencode", "-o", dir + "/peer.png", text}},
        {"decode", {qrtool, "decode", picture}, {"zbarimg", "-q", "--raw", picture}},
    };

    std::printf("%d rounds per pair; wall time of the whole process, milliseconds\n", rounds);
    std::printf("%-8s %10s %10s %8s %10s   %s\n", "pair", "qrtool", "peer", "ratio", "pair-med",
                "peer command");
    int failures = 0;
    for (const Pair& pair : pairs) {
        std::vector<double> ours, peer, ratios;
        for (int round = 0; round < rounds; ++round) {
            const bool oursFirst = round % 2 == 0;
            const double first = RunTimed(oursFirst ? pair.ours : pair.peer);
            const double second = RunTimed(oursFirst ? pair.peer : pair.ours);
            const double oursTime = oursFirst ? first : second;
            const double peerTime = oursFirst ? second : first;
            if (oursTime < 0 || peerTime < 0) {
                ++failures;
                continue;
            }
            ours.push_back(oursTime);
            peer.push_back(peerTime);
            ratios.push_back(oursTime / peerTime);
        }
        if (ours.empty()) {
            std::printf("%-8s failed to run: %s / %s\n", pair.what, Joined(pair.ours).c_str(),
                        Joined(pair.peer).c_str());
            continue;
        }
        const double oursMedian = Median(ours);
        const double peerMedian = Median(peer);
        std::printf("%-8s %10.1f %10.1f %8.2f %10.2f   %s\n", pair.what, oursMedian, peerMedian,
                    oursMedian / peerMedian, Median(ratios), Joined(pair.peer).c_str());
    }
    if (failures > 0)
        std::printf("%d runs failed and were left out\n", failures);
    std::filesystem::remove_all(dir);
    return 0;
}
