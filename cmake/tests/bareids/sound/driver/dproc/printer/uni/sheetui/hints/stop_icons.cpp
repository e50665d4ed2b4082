constexpr IconDef kIcons[] = {A(ctl::kPaperIcon), B(4001)};
