#!/usr/bin/env python3
"""Fails when the job's link order names what the build no longer has.

  bench/jobcost/order_check.py BUILD [LIST]

LIST (cmake/job_functions.order by default) is laid out first by lld; a name
it holds that no library or program of BUILD defines (the driver libraries,
the platform library and vlmprint, as order.sh reads them) is a function or
data object renamed or removed since the list was written, and the code that
now stands in its place is laid out wherever the linker puts it. Each such
name is printed and the exit code is 1: the list is stale, and
bench/jobcost/order.sh rewrites it. Exit code 2: bad arguments, or nothing
built.

The list is written from a release build, and the tests run on a debug build
of another compiler: only the names that every compiler and build type gives
alike are checked, the functions with external linkage outside the standard
library (the C names, the driver's own namespaces and classes). The others
(copies a compiler makes, lambdas, templates of the standard library, what an
unnamed namespace holds, constructors and destructors, the data objects) are
named differently or not at all by another build. A function new on the
job's path is not seen here, only in the job's figures (compare.sh).
"""
import glob
import os
import re
import subprocess
import sys

C_NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]*")


def checked(name):
    """Whether every build names `name` alike (see above)."""
    if not name.startswith("_Z"):
        return bool(C_NAME.fullmatch(name)) and not name.startswith(("CSWTCH", "_GLOBAL_"))
    if "." in name or name.endswith("E"):  # a compiler's copy; a data object (no parameters)
        return False
    if name.startswith("_ZGV"):  # a local static's guard: a build that initialises it constantly has none
        return False
    if re.match(r"_ZN?K?(St|9__gnu_cxx)", name) or re.search(r"_GLOBAL__N_|Ul|_ZZ|[CD][0-4]E", name):
        return False
    return True


def defined_names(build):
    files = sorted(glob.glob(os.path.join(build, "driver", "*.DLL")))
    files += [os.path.join(build, "lib", "libvlmplat.so"), os.path.join(build, "bin", "vlmprint")]
    files = [f for f in files if os.path.isfile(f)]
    if len(files) < 3:
        return None
    names = set()
    for f in files:
        out = subprocess.run(["nm", "--defined-only", f], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            fields = line.split()
            if fields:
                names.add(fields[-1])
    return names


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build = argv[1]
    listed = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(__file__), "..", "..", "cmake",
                                                          "job_functions.order")
    names = defined_names(build)
    if names is None:
        print(f"order_check: {build} holds no built driver", file=sys.stderr)
        return 2
    with open(listed) as f:
        entries = [line.strip() for line in f if line.strip()]
    # The C runtime's start-up code order.sh puts first is not every file's own.
    startup = {"_start", "deregister_tm_clones", "register_tm_clones", "__do_global_dtors_aux", "frame_dummy"}
    checks = [e for e in entries if e not in startup and checked(e)]
    gone = [e for e in checks if e not in names]
    for name in gone:
        print(f"not in this build: {name}")
    print(f"order_check: {len(entries)} names, {len(checks)} checked, {len(gone)} not in this build")
    if gone:
        print("the job's link order is stale: rewrite it with bench/jobcost/order.sh BUILD")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
