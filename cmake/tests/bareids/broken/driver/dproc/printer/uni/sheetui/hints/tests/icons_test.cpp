int IconUnderTest() { return FindIcon(A(1002)); }
