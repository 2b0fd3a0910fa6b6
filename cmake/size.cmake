# The device library's size: what shapes the code of libcliparse.so.
# bench/size.sh measures it by section and by folder; the size_budget test
# fails when the shared library's code outgrows its budget (below).

# Code off the per-line path is built for size: the grammar checker runs once
# per grammar, the session layer once per line (never per word), the pager
# and the editor at the pace of a person typing or reading, the terminal's
# signals and the system log once per event, the rest of the terminal
# (terminal.cpp) and the intrusive list (list.cpp) at a client's pace.  A dynamic node's and a
# generated subtree's work is its client's callbacks and allocations (the
# record of the generated headers walks the list through the list calls).
# The router order of the help table (base/help_router.cpp) is an option's;
# help/level.cpp calls the walk once per listing (the walk is the engine's).
# The engine's other files, the other node types, the text converters, the
# help table and the rest of help (listing.cpp, 254 bytes less at -Oz for
# 3% more instructions in '?' on a partial word at 1,000 keywords;
# expansion.cpp, whose TAB on 1,000 keywords is 6% slower at -Os) and the
# completion key (editor/completion.cpp) stay fast.
set(CLIPARSE_SMALL_SOURCES ${CLIPARSE_SOURCES})
list(FILTER CLIPARSE_SMALL_SOURCES INCLUDE REGEX
     "parser/(check|pager|session|editor)/|parser/base/(terminal|log_sender|quoted_text|platform|list|help_router)[.]|parser/help/level[.]|parser/nodes/dynamic[.]|parser/engine/generated[.]")
list(FILTER CLIPARSE_SMALL_SOURCES EXCLUDE REGEX "parser/editor/completion[.]")
# GCC 12 and later build them with -Oz, which takes the shorter encoding
# where -Os would take the faster one (a constant pushed and popped rather
# than moved) even where it runs more instructions: about 570 bytes, at no
# cost a person could notice.
set(CLIPARSE_SMALL_OPTIMIZATION
    "$<IF:$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>>,-Oz,-Os>")
set_source_files_properties(${CLIPARSE_SMALL_SOURCES}
    PROPERTIES COMPILE_OPTIONS ${CLIPARSE_SMALL_OPTIMIZATION})

# A section per function and per object, so that the shared library's link
# drops what nothing calls (the static archive keeps every routine the tests
# reach).
target_compile_options(cliparse_objects PRIVATE
    -ffunction-sections -fdata-sections)
target_link_options(cliparse PRIVATE -Wl,--gc-sections)

# No padding before a function or before a jump target that only a jump
# reaches (GCC pads each to 16 bytes at -O2): those bytes are never
# executed, so the instructions run stay the same; loop heads keep their
# alignment.  About 2.6 KB of text.
target_compile_options(cliparse_objects PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-falign-functions=1>
    $<$<CXX_COMPILER_ID:GNU>:-falign-jumps=1>)

# A function's unlikely blocks stay at its end instead of in a part of their
# own (foo.cold), which costs a jump each way and an unwind record of its
# own; the instructions run are the same.
target_compile_options(cliparse_objects PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-fno-reorder-blocks-and-partition>)

# Calls to the library's own exported routines and to libc go through the
# global offset table at once, not through a lazy-binding stub each: no
# procedure linkage table (16 bytes an imported or exported routine), the
# same interposition and function addresses, and one jump less a call.
# The dynamic linker resolves those routines at load instead of first call.
target_compile_options(cliparse_objects PRIVATE -fno-plt)

# Unwind tables (.eh_frame, a sixth of the text) stay by default: a thread
# cancelled inside the library (a session thread blocked reading its
# terminal) is unwound through its frames, and so is a C++ client's exception
# thrown from a callback, which the interface forbids but which would
# otherwise end the process at once.  A device that cancels no thread and
# whose callbacks never throw may drop them.
option(CLIPARSE_UNWIND_TABLES
       "Keep the library's unwind tables (thread cancellation, exceptions)" ON)
if(NOT CLIPARSE_UNWIND_TABLES)
  target_compile_options(cliparse_objects PRIVATE
      -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()

# Budget of `size libcliparse.so`'s text (code, read-only data, symbol and
# unwind tables) in the shipped build: GCC, RelWithDebInfo, no sanitizers.
# 102,033 bytes measured (bench/size.sh), about 3% above; raise it here
# deliberately, with the new figure in bench/README.md, when new code is
# worth its bytes to every device.  Raised for the speed work: the
# tokenizer's bit-mask split (SSE2 only: other targets do not build it;
# about a fifth more lines a second in the replay, 398 bytes), the walk's
# pass over keywords (a word in a wide level matched at less than half the
# cost in every grammar not declared unchanging, about 500 bytes) and the
# help table's batch ('?' and TAB on a wide level sorted in O(n log n),
# about 4.8 KB), the driver's search of a list of one with the number
# types' single conversion (about 5% more lines a second in the replay
# with the steps beside it, about 950 bytes), and the search's answers
# from the keyword index (a list of keywords answered for without reading
# its nodes, found without a call; about a tenth more lines a second in
# the replay, 1.5 KB).  Raised to the device ceiling of 120,000 bytes for
# the hardening of hostile input (bounded filter expressions, wiped line
# text, retried writes, escaped control bytes in messages); bench/README.md
# gives the measured figure.
set(CLIPARSE_TEXT_BUDGET 120000)
