struct WorkArea {
  unsigned nCount;
  char szName[32];
  unsigned scrollPos;
};
struct Cache {
  unsigned count;
  void* rows;
  void* pTemplates;
};
// The design calls the position scrollPos: a comment naming a field excuses
// nothing.
struct Commented {
  unsigned nCount;
  char szName[32];
  unsigned scrollPos;  // scrollPos
};
// A design name the check lists for another record only.
struct Rows {
  unsigned count;
  void* rows;
  unsigned hPrinter;
};
