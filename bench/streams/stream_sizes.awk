# Reads pxldump's lines of one stream and prints: the bytes of its first page
# (BeginPage to the end of EndPage), the embedded bytes of its ReadImage
# blocks, the number of blocks, and the blocks by CompressMode.
function hex(s,    i, c, v) {
  v = 0
  for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", tolower(substr(s, i, 1))) - 1; v = v * 16 + c }
  return v
}
/ BeginPage/ && !first { first = hex($1) }
/ EndPage/ && !last { last = hex($1) }
/ ReadImage/ {
  match($0, /<data [0-9]+>/); data += substr($0, RSTART + 6, RLENGTH - 7); blocks++
  match($0, /CompressMode=[0-9]/); mode[substr($0, RSTART + 13, 1)]++
}
END {
  printf "page1=%d imagedata=%d blocks=%d modes=", last - first + 1, data, blocks
  for (m in mode) printf "%s:%d,", m, mode[m]
  print ""
}
