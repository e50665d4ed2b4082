// The image and string resource library holds data only; nothing in it is called.
