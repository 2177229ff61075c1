Quillvane_Prices = {
  v = 1, at = 0, src = "release", server = "@QVN_SERVICE_HOST@", env = "production", markets = {},
}
