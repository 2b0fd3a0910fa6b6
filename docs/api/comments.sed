# Reads the public headers' plain C comments as Doxygen comments, so the
# headers need no Doxygen markup: the file's opening comment documents the
# file, a comment on lines of its own documents what follows it, and a
# comment after a declaration documents that declaration.  Banners
# ("/* ----"), a one-line note followed by an empty line and the title of
# a group of macros that carry their own comments stay plain.
1s|^/\*$|/** @file|
/^ *\/\* [^-].*\*\/$/{
  $!N
  /\n$/b plain
  /\n#define[^\n]*\/\* /b plain
  s|^\( *\)/\* |\1/** |
  :plain
  P
  D
}
s|^\( *\)/\* \([^-]\)|\1/** \2|
s|^\( *[^ /*][^/]*\)/\* |\1/**< |
