// The system's "ps", and a "ps" in front of it that hides the VMs of other
// tests from a daemon under test.
#pragma once

#include <string>
#include <unistd.h>

namespace test_host {

// The path of the real "ps", empty when there is none.
inline std::string real_ps_path()
{
    for (const char* d : {"/usr/bin/ps", "/bin/ps"})
        if (access(d, X_OK) == 0)
            return d;
    return "";
}

// A shell script that runs real_ps with its own arguments and drops every
// "./lms2012" line that is not a child of this test process.
inline std::string own_vm_ps_script(const std::string& real_ps)
{
    return "#!/bin/sh\nmine=$(" + real_ps + " -e -o pid=,ppid= | awk -v t=" + std::to_string(getpid())
        + " '$2 == t { printf \" %s \", $1 }')\n" + real_ps
        + " \"$@\" | awk -v mine=\"$mine\" 'index($0, \" ./lms2012\") && !index(mine, \" \" $1 \" \") { "
          "next } { print }'\n";
}

} // namespace test_host
