// The program's claim to be the one program, without the rest of the program.
//
//   instance_probe [--barrier FIFO]
//     Waits at the barrier, if given (opening a FIFO for reading returns for every reader
//     at once when the test opens it for writing), then claims. Prints "PROGRAM" or
//     "HANDED-OVER"; having handed over it exits 0. The program prints "ACTIVATED" for each
//     later start that asked for its window, and reads commands on standard input:
//     "end MS" begins its end and exits MS milliseconds later (answering later starts
//     meanwhile, as the program does while it saves), printing "EXITING" just before it lets
//     go of its claim; end of input exits at once.

#include "app/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace velkin;

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void waitAtBarrier(const char* fifo) {
    const int fd = ::open(fifo, O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
    }
}

void obey(SingleInstance& instance) {
    char buffer[64];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
    if (got <= 0) {
        QCoreApplication::exit(0);
        return;
    }
    buffer[got] = '\0';
    if (std::strncmp(buffer, "end", 3) == 0) {
        instance.ending();
        say("ENDING");
        QTimer::singleShot(std::atoi(buffer + 3), [] {
            say("EXITING");
            QCoreApplication::exit(0);
        });
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--barrier") == 0) {
        waitAtBarrier(argv[2]);
    }
    SingleInstance::Claim claim;
    try {
        claim = SingleInstance::claim();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "claim failed: %s\n", e.what());
        return 2;
    }
    if (claim.handedOver) {
        say("HANDED-OVER");
        return 0;
    }
    SingleInstance& instance = *claim.instance;
    say("PROGRAM");
    QObject::connect(&instance, &SingleInstance::activationRequested, [] { say("ACTIVATED"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&instance] { obey(instance); });
    return QCoreApplication::exec();
}
