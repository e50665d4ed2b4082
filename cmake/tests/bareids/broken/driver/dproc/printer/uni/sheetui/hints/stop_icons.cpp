constexpr IconDef kIcons[] = {A(1002), B(4001)};
