// A record of the design's, Hungarian, with a record named after itself and
// one design name of another style that the header lists: `DeviceName`.
struct Paper {
  long cx;
  long cy;
};
struct WorkArea {
  unsigned nCount;
  char szName[32];
  Paper Paper;
  char DeviceName[16];
  unsigned char reserved[4];
};
// Our own record: lowerCamel throughout.
struct Cache {
  unsigned count;
  void* rows;
};
