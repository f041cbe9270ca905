// PLACEHOLDER: replaced by the application shell work.
int main() { return 0; }
