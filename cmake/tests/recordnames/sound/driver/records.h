// A record of the design's, Hungarian, with records named after themselves
// (one by its global name).
struct Paper {
  long cx;
  long cy;
};
struct WorkArea {
  unsigned nCount;
  char szName[32];
  Paper Paper;
  unsigned char reserved[4];
};
struct Form {
  unsigned nCount;
  unsigned nWidth;
  ::Paper Paper;
};
// Our own record: lowerCamel throughout.
struct Cache {
  unsigned count;
  void* rows;
};
// Ours with the design names the check lists for it (DESIGN_NAMES).
struct XLFont {
  void* g;
  long CharBlockOpen;
  unsigned long FontMemoryUsed;
  unsigned count;
};
