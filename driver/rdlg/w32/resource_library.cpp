// The dialog-template resource library holds data only; nothing in it is called.
