// The core, above job control: it calls down and hands its own call over.
int JobRun(int (*header)());

int CoreHeader() { return 2; }

int CoreStart() { return JobRun(CoreHeader); }
