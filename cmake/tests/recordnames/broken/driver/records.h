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
