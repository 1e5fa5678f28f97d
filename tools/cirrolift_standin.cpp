// A stand-in for the migration tool in the tests of its start: writes the number of its arguments, each
// argument and its working folder into cirrolift-started.txt in that folder, then ends. The file is
// renamed into place whole, so a test never reads half of it.
#include <climits>
#include <cstdio>
#include <fstream>
#include <unistd.h>

int main(int argc, char **argv)
{
    char folder[PATH_MAX] = {};
    if (!getcwd(folder, sizeof folder))
        return 1;
    {
        std::ofstream out("cirrolift-started.tmp");
        out << "arguments " << argc - 1 << '\n';
        for (int i = 1; i < argc; ++i)
            out << "argument " << argv[i] << '\n';
        out << "folder " << folder << '\n';
        if (!out)
            return 1;
    }
    return std::rename("cirrolift-started.tmp", "cirrolift-started.txt") == 0 ? 0 : 1;
}
